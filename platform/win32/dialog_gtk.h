// Private to the platform: the GTK 3 window that shows a dialog and turns a person's clicks and
// keys into its messages. No GTK type leaves dialog_gtk.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/dialog_window.h"

namespace zelo {

struct GtkDialogWidgets;

class GtkDialogView {
 public:
  // Starts GTK once per process; false, with the reason in `failure`, when there is no display.
  static bool start(HINSTANCE instance, std::string* failure);
  // A message box above `owner`'s window, or on its own when `owner` is null.
  static int message_box(GtkDialogView* owner, const char* text, const char* caption, UINT type);

  // Builds the window and its controls from the dialog's template, hidden.
  explicit GtkDialogView(DialogWindow& dialog);
  ~GtkDialogView();
  GtkDialogView(const GtkDialogView&) = delete;
  GtkDialogView& operator=(const GtkDialogView&) = delete;

  void show_text(std::size_t item, const std::string& text);
  // The control's text when the person has changed it since show_text, else nothing.
  std::optional<std::string> edited_text(std::size_t item) const;
  void keep_above();
  // Shows the window and runs until stop(); focus starts on the first tab stop or nowhere.
  void run(bool focus_first_tab_stop);
  void stop();

 private:
  std::unique_ptr<GtkDialogWidgets> widgets_;
};

}  // namespace zelo
