// Xlib on a connection separate from SDL's: SDL neither checks a foreign window's ID (an X error
// would end the process from inside Xlib) nor listens for its size changes or its destruction.
#include "platform/win32/x_window.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace zelo {

struct XWindowWatch::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

namespace {

int x_error_code = 0;

int remember_x_error(Display*, XErrorEvent* event) {
  x_error_code = event->error_code;
  return 0;
}

// XGetWindowAttributes with X errors caught: a bad ID must not take the process down.
bool window_attributes(Display* display, Window window, XWindowAttributes* attributes) {
  XSync(display, False);
  x_error_code = 0;
  const auto previous = XSetErrorHandler(remember_x_error);
  const Status found = XGetWindowAttributes(display, window, attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return found != 0 && x_error_code == 0;
}

// Xlib has one error handler for the whole process, so ours also sees what SDL and Mesa send on
// SDL's connection. A daemon may destroy its window between our look at it and the next swap:
// the errors that follow name the window and mean only that it is gone, which the watch learns
// at its next poll. Everything else goes on to the handler that was there before ours.
struct HeldError {
  Display* display;
  XErrorEvent event;
};

struct BorrowedWindowErrors {
  XErrorHandler next = nullptr;
  std::vector<Window> watched;
  // Kept after their watch ends: the GL context that drew into them may still send requests.
  std::vector<Window> lost;
  std::vector<HeldError> held;  // the first error naming each watched window, until settled
} borrowed_window_errors;

bool listed(const std::vector<Window>& windows, Window window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

void unlist(std::vector<Window>& windows, Window window) {
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

std::optional<HeldError> held_error_of(Window window) {
  for (const HeldError& h : borrowed_window_errors.held) {
    if (h.event.resourceid == window) return h;
  }
  return std::nullopt;
}

int hold_borrowed_window_error(Display* display, XErrorEvent* event) {
  auto& errors = borrowed_window_errors;
  if (listed(errors.lost, event->resourceid)) return 0;
  if (listed(errors.watched, event->resourceid)) {
    if (!held_error_of(event->resourceid)) errors.held.push_back(HeldError{display, *event});
    return 0;
  }
  return errors.next(display, event);
}

// Before SDL starts, so SDL's own handler wraps ours and hands errors on to it.
void watch_errors_naming(Window window) {
  auto& errors = borrowed_window_errors;
  const XErrorHandler previous = XSetErrorHandler(hold_borrowed_window_error);
  if (previous != hold_borrowed_window_error) errors.next = previous;
  // The ID may name a window again, made since an earlier one of that ID was lost.
  unlist(errors.lost, window);
  errors.watched.push_back(window);
}

std::optional<HeldError> take_held_error(Window window) {
  const std::optional<HeldError> taken = held_error_of(window);
  std::erase_if(borrowed_window_errors.held,
                [window](const HeldError& h) { return h.event.resourceid == window; });
  return taken;
}

std::string hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

}  // namespace

std::unique_ptr<XWindowWatch> XWindowWatch::open(unsigned long id, std::string* error) {
  auto connection = std::make_unique<Connection>();
  connection->display = XOpenDisplay(nullptr);
  if (connection->display == nullptr) {
    const std::string name = XDisplayName(nullptr);
    *error = name.empty() ? "no X display: DISPLAY is not set"
                          : "cannot open the X display " + name;
    return nullptr;
  }
  Display* display = connection->display;
  const Window window = id != 0 ? id : DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (!window_attributes(display, window, &attributes)) {
    *error = "no X window " + hex(window) + " on display " + DisplayString(display);
    return nullptr;
  }
  // GL could not draw into it: the first swap would end the process from inside Xlib.
  if (attributes.c_class == InputOnly) {
    *error = "X window " + hex(window) + " on display " + DisplayString(display) +
             " takes no drawing (it is input-only)";
    return nullptr;
  }
  // Size changes and destruction only: other clients may listen to the same window for
  // anything else.
  XSelectInput(display, window, StructureNotifyMask);
  XFlush(display);
  watch_errors_naming(window);
  return std::unique_ptr<XWindowWatch>(
      new XWindowWatch(std::move(connection), window, attributes.width, attributes.height));
}

XWindowWatch::XWindowWatch(std::unique_ptr<Connection> connection, unsigned long id, int width,
                           int height)
    : connection_(std::move(connection)), id_(id), width_(width), height_(height) {}

XWindowWatch::~XWindowWatch() {
  settle_held_error();
  unlist(borrowed_window_errors.watched, id_);
}

void XWindowWatch::poll() {
  Display* display = connection_->display;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == id_) {
      width_ = event.xconfigure.width;
      height_ = event.xconfigure.height;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == id_) {
      gone_ = true;
    }
  }
  settle_held_error();
}

// An error can arrive on SDL's connection before the destruction is read from ours; asking the
// server settles which it is.
void XWindowWatch::settle_held_error() {
  std::optional<HeldError> held = take_held_error(id_);
  XWindowAttributes attributes{};
  if (held && !gone_) gone_ = !window_attributes(connection_->display, id_, &attributes);
  if (gone_) {
    if (!listed(borrowed_window_errors.lost, id_)) borrowed_window_errors.lost.push_back(id_);
  } else if (held) {
    borrowed_window_errors.next(held->display, &held->event);
  }
}

}  // namespace zelo
