// Windows and the message queue on SDL2: a window class with its procedure, windows made from it,
// and a Win32-style queue fed from SDL events (text input arrives as WM_CHAR).
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace zelo {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

enum : UINT {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_CHAR = 0x0102,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_RBUTTONDOWN = 0x0204,
  WM_MBUTTONDOWN = 0x0207,
};

constexpr UINT CS_CLASSDC = 0x0040;
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr int SW_SHOW = 5;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int WHITE_BRUSH = 0;

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

ATOM RegisterClassExA(const WNDCLASSEXA* window_class);
BOOL UnregisterClassA(const char* class_name, HINSTANCE instance);
// The window starts hidden; WM_CREATE reaches its procedure before this returns. Null when the
// class is unknown or no window can be made.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
BOOL ShowWindow(HWND window, int command);
// Sends WM_DESTROY to the window's procedure, then destroys it.
BOOL DestroyWindow(HWND window);
// WM_CLOSE destroys the window; every other message is ignored and gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM w_param, LPARAM l_param);

BOOL PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
// Waits for the next message; 0 when it is WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max);
// Characters already arrive as WM_CHAR from text input, so nothing is left to translate.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exit_code);

// The size of the area the window draws into, at (0, 0).
BOOL GetClientRect(HWND window, RECT* rect);

int ShowCursor(BOOL show);
int GetSystemMetrics(int index);
HWND GetDesktopWindow();
HGDIOBJ GetStockObject(int object);

// Linux additions. Without a display (or when asked to), windows are made by SDL's offscreen
// driver, which still gives them a GL context; must be called before the first window.
void use_offscreen_windows();

// Makes the next window CreateWindowExA returns the existing X window `x_window` (0: the root
// window) on $DISPLAY, as screen-saver daemons lend theirs: drawn into at its current size, never
// shown, hidden, moved or destroyed by us. Must be called before the first window. False, with
// the reason in `error`, when there is no display or no such window.
bool use_existing_x_window(unsigned long x_window, std::string* error);

}  // namespace zelo
