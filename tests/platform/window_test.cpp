// Windows and the message queue: SDL events arrive as the Win32 messages the show expects.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/window.h"

namespace zelo {
namespace {

// Holds every message the recording procedure sees, in order. Tests clear it before draining, so
// only what the drain dispatched remains.
std::vector<MSG> received;

// Recording first and then handing on to DefWindowProcA keeps the default behaviour, such as
// WM_CLOSE leading to the window's destruction.
LRESULT recording_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  received.push_back({window, message, w, l});
  return DefWindowProcA(window, message, w, l);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen windows are chosen before any window exists.
    use_offscreen_windows();
    received.clear();
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = recording_procedure;
    c.lpszClassName = "Recorder";
    ASSERT_NE(RegisterClassExA(&c), 0);
    // The class was registered as "Recorder" and is used here as "recorder", which works because
    // class names match whatever their case. The 64 by 48 size is what the client-area test reads
    // back.
    window = CreateWindowExA(0, "recorder", "t", WS_OVERLAPPED, 0, 0, 64, 48, GetDesktopWindow(),
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Destroying and then draining dispatches the window's last messages before its class is
    // unregistered. After the close test the handle is null and this call has nothing to destroy.
    DestroyWindow(window);
    drain();
    UnregisterClassA("RECORDER", nullptr);
  }

  // Dispatches everything queued, as the message loop does, up to a WM_QUIT.
  std::vector<MSG> drain() {
    // Unlike the show's loop, this stops at WM_QUIT and keeps it as the last entry, so tests can
    // read its exit code. Anything queued after it stays queued.
    std::vector<MSG> taken;
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      const bool more = GetMessageA(&msg, nullptr, 0, 0);
      taken.push_back(msg);
      if (!more) break;
      DispatchMessageA(&msg);
    }
    return taken;
  }

  // SDL_PushEvent returns 1 when the event was queued.
  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

  HWND window = nullptr;
};

SDL_Event text_event(Uint32 window_id, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window_id;
  // snprintf cuts the text to the event's fixed buffer and always ends it with a terminator.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  return e;
}

// Ids are tried from 1 to 999. A result of 0 means no window was found, which the typing test
// asserts against.
Uint32 only_window_id() {
  // The fixture's window is the only SDL window alive.
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_GetWindowFromID(id)) return id;
  }
  return 0;
}

TEST_F(WindowTest, CreationAnnouncesItselfAndClassNamesIgnoreCase) {
  ASSERT_FALSE(received.empty());
  // WM_CREATE was recorded during SetUp's CreateWindowExA, before any test clears the list.
  EXPECT_EQ(received.front().message, static_cast<UINT>(WM_CREATE));
  WNDCLASSEXA again{};
  again.cbSize = sizeof again;
  again.lpfnWndProc = recording_procedure;
  again.lpszClassName = "RECORDER";
  // Registering the upper-case spelling fails because the name is already taken.
  EXPECT_EQ(RegisterClassExA(&again), 0);  // already there
  EXPECT_EQ(CreateWindowExA(0, "no such class", "t", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowTest, TypedTextArrivesAsCharactersAndButtonsAsButtonMessages) {
  const Uint32 id = only_window_id();
  ASSERT_NE(id, 0u);
  // One text event of three characters becomes three WM_CHAR messages, the space included. They
  // are queued ahead of the buttons, in push order.
  push(text_event(id, "1 9"));
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = id;
  for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
    button.button.button = b;
    push(button);
  }
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = id;
  motion.motion.x = 3;
  motion.motion.y = 4;
  push(motion);
  // The list fills only on dispatch, so clearing here drops SetUp's WM_CREATE while keeping
  // everything pushed above.
  received.clear();
  drain();

  std::vector<UINT> messages;
  std::string characters;
  for (const MSG& m : received) {
    messages.push_back(m.message);
    if (m.message == WM_CHAR) characters += static_cast<char>(m.wParam);
    EXPECT_EQ(m.hwnd, window);
  }
  EXPECT_EQ(characters, "1 9");
  const std::vector<UINT> expected = {WM_CHAR, WM_CHAR, WM_CHAR, WM_LBUTTONDOWN, WM_RBUTTONDOWN,
                                      WM_MBUTTONDOWN, WM_MOUSEMOVE};
  EXPECT_EQ(messages, expected);
  // y goes in the high word and x in the low: (4 << 16) | 3 is the point (3, 4).
  EXPECT_EQ(received.back().lParam, (4 << 16) | 3);
}

TEST_F(WindowTest, ClosingDestroysTheWindowThroughTheDefaultProcedure) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = only_window_id();
  push(close);
  received.clear();
  drain();
  // Exactly two messages arrive: the close, then the destroy that the default procedure carried
  // out.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(received[1].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_FALSE(DestroyWindow(window));  // already gone
  // Clearing the handle leaves TearDown nothing to destroy.
  window = nullptr;
}

TEST_F(WindowTest, ATerminationSignalEndsTheLoop) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // what SDL makes of SIGINT and SIGTERM
  push(quit);
  const std::vector<MSG> taken = drain();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back().message, static_cast<UINT>(WM_QUIT));
}

TEST_F(WindowTest, QuitEndsTheLoopWithItsCode) {
  // The code given to PostQuitMessage comes back as the WM_QUIT's wParam.
  PostQuitMessage(3);
  const std::vector<MSG> taken = drain();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back().message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(taken.back().wParam, 3u);
}

TEST_F(WindowTest, ClientAreaIsTheWindowsSizeAtTheOrigin) {
  RECT area{};
  ASSERT_TRUE(GetClientRect(window, &area));
  // The client area starts at the origin and spans the whole 64 by 48 window. A null window has no
  // client area.
  EXPECT_EQ(std::vector<LONG>({area.left, area.top, area.right, area.bottom}),
            std::vector<LONG>({0, 0, 64, 48}));
  EXPECT_FALSE(GetClientRect(nullptr, &area));
}

TEST_F(WindowTest, DesktopSizeAndCursorCount) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
  // ShowCursor returns the display count after its change: hiding from 0 gives -1, and showing
  // brings it back to 0. The order of these two lines matters.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(true), 0);
}

}  // namespace
}  // namespace zelo
