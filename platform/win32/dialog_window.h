// Private to the platform: an open dialog, shared by its message routing and its GTK window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/dialog.h"

namespace zelo {

class GtkDialogView;

struct DialogItem {
  const DialogItemTemplate* spec;
  std::string text;  // as last set, byte for byte
};

struct DialogWindow {
  HINSTANCE instance = nullptr;
  const DialogTemplate* spec = nullptr;
  DLGPROC procedure = nullptr;
  std::vector<DialogItem> items;  // in template (tab) order
  bool topmost = false;
  bool ended = false;
  INT_PTR result = 0;
  std::unique_ptr<GtkDialogView> view;  // null for an offscreen dialog

  DialogWindow();
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
};

// The HWND the procedure and the public functions know this dialog by.
HWND handle_of(DialogWindow& dialog);

}  // namespace zelo
