// Modal dialogs from resource templates on GTK 3: the dialog procedure receives WM_INITDIALOG,
// WM_COMMAND for its buttons, Enter, Escape and the close box, and WM_DESTROY, as on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/resource.h"
#include "platform/win32/window.h"

namespace zelo {

using INT_PTR = std::intptr_t;
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

enum : UINT {
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
};

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr WORD BN_CLICKED = 0;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
// Never a real window: as SetWindowPos's insert-after, keeps the window above all others.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0});

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONERROR = 0x0010;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return WPARAM{low} | (WPARAM{high} << 16); }

// Builds the dialog from template `template_name` of `instance`, sends WM_INITDIALOG with
// `init_param` (a TRUE answer focuses the first tab stop, FALSE leaves focus unset), and runs
// until the procedure calls EndDialog; then sends WM_DESTROY and returns EndDialog's result.
// Returns -1 when the dialog cannot be made: last_dialog_failure() says why. The dialog has no
// owner here, so `owner` is not used.
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* template_name, HWND owner,
                        DLGPROC procedure, LPARAM init_param);
// Ends the dialog once its procedure returns; the first call's result is the one returned.
// False for anything that is not an open dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The first control with that id; false when there is none. Text is UTF-8; bytes that are not
// are shown replaced but read back unchanged until the person edits the control.
BOOL SetDlgItemTextA(HWND dialog, int item, const char* text);
// The control's whole text, never cut to a buffer; returns its length, 0 when there is no such
// control.
UINT GetDlgItemTextA(HWND dialog, int item, std::string* text);
// Only the change of z-order dialogs use: with HWND_TOPMOST, SWP_NOMOVE and SWP_NOSIZE the
// dialog stays above other windows. False for anything else.
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// A modal message with an OK button, above `owner` when it is an open dialog; returns IDOK, or
// 0 when it cannot be shown.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Linux additions.

// Why the last DialogBoxParamA returned -1, in words for the person who started the program.
const std::string& last_dialog_failure();

// Whether EndDialog has been called for this open dialog.
bool dialog_ended(HWND dialog);

// A person's actions on an open dialog, delivered as the screen delivers them: a click on a
// button, Enter (the default button), Escape and the close box (both IDCANCEL).
enum class DialogAction { press_enter, press_escape, close_box };
void click_dialog_button(HWND dialog, int item);
void act_on_dialog(HWND dialog, DialogAction action);

// Stands in for the person at the screen where there is none (tests): dialogs made after this
// open no window and need no display. `use` is called once WM_INITDIALOG has been handled and
// does what the person would; a dialog it leaves open then gets WM_DESTROY all the same.
// `answer_message_box` answers MessageBoxA (IDOK when it is empty).
struct DialogUser {
  std::function<void(HWND dialog)> use;
  std::function<int(const std::string& text, const std::string& caption)> answer_message_box;
};
void use_offscreen_dialogs(DialogUser user);

}  // namespace zelo
