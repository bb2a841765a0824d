// The dialog host: the open dialogs, the messages their procedures receive, the item text
// functions, and the choice between a GTK window and an offscreen stand-in.
#include "platform/win32/dialog.h"

#include <optional>
#include <set>

#include "platform/win32/dialog_gtk.h"
#include "platform/win32/dialog_window.h"

namespace zelo {

DialogWindow::DialogWindow() = default;
DialogWindow::~DialogWindow() = default;

// A handle is the DialogWindow's address; dialog_of turns it back only while the dialog is in
// `open_dialogs`.
HWND handle_of(DialogWindow& dialog) { return reinterpret_cast<HWND>(&dialog); }

namespace {

// Handles are looked up here before use, so a stale or foreign handle is refused, never read.
std::set<DialogWindow*> open_dialogs;
// When set, dialogs get no GTK view and are driven by its callbacks; `last_failure` holds the
// reason the last DialogBoxParamA returned -1.
std::optional<DialogUser> offscreen_user;
std::string last_failure;

DialogWindow* dialog_of(HWND handle) {
  // The cast handle is only compared as a pointer value; it is dereferenced by callers only after
  // the set has vouched for it.
  auto* dialog = reinterpret_cast<DialogWindow*>(handle);
  return open_dialogs.count(dialog) ? dialog : nullptr;
}

// Like GetDlgItem, the first control with the id counts.
std::optional<std::size_t> item_index(const DialogWindow& dialog, int id) {
  for (std::size_t i = 0; i < dialog.items.size(); ++i) {
    if (dialog.items[i].spec->id == id) return i;
  }
  return std::nullopt;
}

BOOL send(DialogWindow& dialog, UINT message, WPARAM w_param, LPARAM l_param) {
  return dialog.procedure(handle_of(dialog), message, w_param, l_param);
}

void send_command(DialogWindow& dialog, int id) {
  // The id goes in the low word and BN_CLICKED in the high word, with no control handle in
  // l_param.
  send(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

// A dialog without a BS_DEFPUSHBUTTON button still answers Enter with IDOK.
int default_button_id(const DialogWindow& dialog) {
  for (const DialogItem& item : dialog.items) {
    if (item.spec->control == ControlClass::button && (item.spec->style & BS_DEFPUSHBUTTON)) {
      return item.spec->id;
    }
  }
  return IDOK;
}

std::unique_ptr<DialogWindow> make_dialog(HINSTANCE instance, const DialogTemplate& spec,
                                          DLGPROC procedure) {
  auto dialog = std::make_unique<DialogWindow>();
  dialog->instance = instance;
  dialog->spec = &spec;
  dialog->procedure = procedure;
  for (const DialogItemTemplate& item : spec.items) {
    // Each item points into the template, so the template must outlive the dialog; a null template
    // text starts as an empty string.
    dialog->items.push_back({&item, item.text ? item.text : ""});
  }
  return dialog;
}

// -1 is what DialogBoxParamA returns for a dialog it could not show.
INT_PTR fail(std::string reason) {
  last_failure = std::move(reason);
  return -1;
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* template_name, HWND, DLGPROC procedure,
                        LPARAM init_param) {
  last_failure.clear();
  const DialogTemplate* spec = find_dialog(instance, template_name);
  if (spec == nullptr) return fail("the program carries no such dialog template");
  if (procedure == nullptr) return fail("the dialog has no procedure");
  // GtkDialogView::start writes its own reason into `last_failure` when it fails.
  if (!offscreen_user && !GtkDialogView::start(instance, &last_failure)) return -1;

  std::unique_ptr<DialogWindow> dialog = make_dialog(instance, *spec, procedure);
  if (!offscreen_user) dialog->view = std::make_unique<GtkDialogView>(*dialog);
  // Registered before WM_INITDIALOG so the procedure can already set item text or call EndDialog;
  // if it ends the dialog there, the dialog is never shown.
  open_dialogs.insert(dialog.get());
  const bool focus_first = send(*dialog, WM_INITDIALOG, 0, init_param);
  if (!dialog->ended) {
    if (dialog->view) {
      dialog->view->run(focus_first);
    } else if (offscreen_user->use) {
      // Without a `use` callback an offscreen dialog returns right after WM_INITDIALOG with
      // whatever result it holds.
      offscreen_user->use(handle_of(*dialog));
    }
  }
  // WM_DESTROY arrives while the handle is still valid, so the procedure can read its items;
  // afterwards the handle is stale and refused.
  send(*dialog, WM_DESTROY, 0, 0);
  open_dialogs.erase(dialog.get());
  return dialog->result;
}

// The first EndDialog fixes the result; later ones on the same dialog return true and change
// nothing.
BOOL EndDialog(HWND handle, INT_PTR result) {
  DialogWindow* dialog = dialog_of(handle);
  if (dialog == nullptr) return false;
  if (!dialog->ended) {
    dialog->ended = true;
    dialog->result = result;
    if (dialog->view) dialog->view->stop();
  }
  return true;
}

BOOL SetDlgItemTextA(HWND handle, int item, const char* text) {
  DialogWindow* dialog = dialog_of(handle);
  if (dialog == nullptr) return false;
  const std::optional<std::size_t> index = item_index(*dialog, item);
  if (!index) return false;
  // The stored text is what GetDlgItemTextA reports when there is no view or the view has no edit
  // of its own.
  dialog->items[*index].text = text ? text : "";
  if (dialog->view) dialog->view->show_text(*index, dialog->items[*index].text);
  return true;
}

// Returns the text's length; 0 covers both an unknown handle or item and an empty text, and `text`
// is empty in all three cases.
UINT GetDlgItemTextA(HWND handle, int item, std::string* text) {
  text->clear();
  DialogWindow* dialog = dialog_of(handle);
  if (dialog == nullptr) return 0;
  const std::optional<std::size_t> index = item_index(*dialog, item);
  if (!index) return 0;
  std::optional<std::string> edited;
  if (dialog->view) edited = dialog->view->edited_text(*index);
  *text = edited ? *edited : dialog->items[*index].text;
  return static_cast<UINT>(text->size());
}

BOOL SetWindowPos(HWND window, HWND insert_after, int, int, int, int, UINT flags) {
  DialogWindow* dialog = dialog_of(window);
  const UINT keep_place = SWP_NOMOVE | SWP_NOSIZE;
  // Only one use is supported: raising an open dialog to topmost without moving or sizing it, with
  // both SWP_NOMOVE and SWP_NOSIZE given; the coordinates are ignored.
  if (dialog == nullptr || insert_after != HWND_TOPMOST || (flags & keep_place) != keep_place) {
    return false;
  }
  dialog->topmost = true;
  if (dialog->view) dialog->view->keep_above();
  return true;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string message = text ? text : "";
  const std::string title = caption ? caption : "";
  // Offscreen, a missing answer callback counts as the user pressing OK.
  if (offscreen_user) {
    return offscreen_user->answer_message_box ? offscreen_user->answer_message_box(message, title)
                                              : IDOK;
  }
  DialogWindow* dialog = dialog_of(owner);
  std::string no_display;
  // An owner that is not an open dialog needs GTK started here; 0 is returned when it cannot be,
  // and the reason is not kept.
  if (dialog == nullptr && !GtkDialogView::start(nullptr, &no_display)) return 0;
  return GtkDialogView::message_box(dialog ? dialog->view.get() : nullptr, message.c_str(),
                                    title.c_str(), type);
}

const std::string& last_dialog_failure() { return last_failure; }

bool dialog_ended(HWND handle) {
  const DialogWindow* dialog = dialog_of(handle);
  return dialog != nullptr && dialog->ended;
}

void click_dialog_button(HWND handle, int item) {
  DialogWindow* dialog = dialog_of(handle);
  if (dialog == nullptr) return;
  const std::optional<std::size_t> index = item_index(*dialog, item);
  // Ids that are unknown or not buttons are ignored, so a test cannot click a static or an edit
  // control.
  if (index && dialog->items[*index].spec->control == ControlClass::button) {
    send_command(*dialog, item);
  }
}

void act_on_dialog(HWND handle, DialogAction action) {
  DialogWindow* dialog = dialog_of(handle);
  if (dialog == nullptr) return;
  switch (action) {
    case DialogAction::press_enter:
      send_command(*dialog, default_button_id(*dialog));
      break;
    case DialogAction::press_escape:
    // Escape and the close box both send IDCANCEL, whether or not the dialog has a button with
    // that id.
    case DialogAction::close_box:
      send_command(*dialog, IDCANCEL);
      break;
  }
}

void use_offscreen_dialogs(DialogUser user) { offscreen_user = std::move(user); }

}  // namespace zelo
