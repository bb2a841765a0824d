// window_proc and the digit keys.
#include "app/window_proc.h"

#include "app/saver.h"

namespace zelo {

// Digits 6, 7 and 0 and every other character reach the default branch and return false;
// window_proc ignores the result either way.
bool apply_key(ShowState& state, const Settings& settings, WPARAM character) {
  switch (character) {
    case '1': restart_show(state); return true;
    case '2': grow_crowd(state, settings.max); return true;
    case '3': next_variation(state); return true;
    case '4': next_scene(state); return true;
    case '5': next_camera_mode(state); return true;
    case '8': camera_preset_overhead(state); return true;
    case '9': camera_preset_front(state); return true;
    default: return false;
  }
}

LRESULT window_proc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    // Creation and timer messages are answered with 0 and never reach the default handling.
    case WM_CREATE:
    case WM_TIMER:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CHAR:
      // Space posts the quit message directly; other characters reach apply_key only once
      // the_saver is set, so keys typed before that do nothing.
      if (w_param == ' ') {
        PostQuitMessage(0);
      } else if (the_saver != nullptr) {
        apply_key(the_saver->show_state, the_saver->settings, w_param);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Destroying the window sends WM_DESTROY, which posts the quit message, so a click ends the
      // loop as the space bar does.
      DestroyWindow(window);
      return 0;
    default:
      return DefWindowProcA(window, message, w_param, l_param);
  }
}

}  // namespace zelo
