// Xlib on a connection separate from SDL's: SDL neither checks a foreign window's ID (an X error
// would end the process from inside Xlib) nor listens for its size changes.
#include "platform/win32/x_window.h"

#include <X11/Xlib.h>

#include <cstdio>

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
  // Size changes only: other clients may listen to the same window for anything else.
  XSelectInput(display, window, StructureNotifyMask);
  XFlush(display);
  return std::unique_ptr<XWindowWatch>(
      new XWindowWatch(std::move(connection), window, attributes.width, attributes.height));
}

XWindowWatch::XWindowWatch(std::unique_ptr<Connection> connection, unsigned long id, int width,
                           int height)
    : connection_(std::move(connection)), id_(id), width_(width), height_(height) {}

XWindowWatch::~XWindowWatch() = default;

void XWindowWatch::poll() {
  Display* display = connection_->display;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == id_) {
      width_ = event.xconfigure.width;
      height_ = event.xconfigure.height;
    }
  }
}

}  // namespace zelo
