// The settings dialog: its procedure shows the six keys of section "ss" as text and writes them
// back exactly as typed, into the user's zelo.ini when the program's has one in front of it. A
// save either lands whole or leaves zelo.ini as it was, and a failed one says so and keeps the
// dialog open, instead of closing as if it had saved.
#include "app/settings_dialog.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/settings.h"
#include "platform/win32/dialog.h"
#include "platform/win32/profile.h"
#include "resources/program_resources.h"
#include "resources/show_files.h"

namespace zelo {

namespace {

namespace fs = std::filesystem;

struct Field {
  const char* key;
  int item;
};

// In the order the dialog reads and writes them.
constexpr Field fields[] = {
    {"sec", sec_edit_id},           {"max", max_edit_id},   {"eye_sec", eye_sec_edit_id},
    {"windowed", windowed_edit_id}, {"rand", rand_edit_id}, {"mp3", mp3_edit_id},
};

// What the open dialog works on: set by show_settings_dialog before the dialog exists.
HINSTANCE settings_instance = nullptr;
std::string settings_path;  // exe_dir + "zelo.ini"

void fill_fields(HWND dialog) {
  // Start-up's defaults, so OK on untouched fields changes nothing.
  const Settings defaults;
  std::string value;
  for (const Field& field : fields) {
    GetPrivateProfileStringA("ss", field.key, setting_text(defaults, field.key).c_str(), &value,
                             settings_path.c_str());
    SetDlgItemTextA(dialog, field.item, value.c_str());
  }
}

// The user's settings folder, and those above it, may not exist yet; made private as a
// configuration folder should be. The program's own folder is never made.
bool make_folders(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || fs::is_directory(folder, error)) return true;
  if (folder.parent_path() == folder || !make_folders(folder.parent_path())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The six keys are saved together or not at all.
bool save_fields(HWND dialog) {
  // The user's file when the program's is mapped to it.
  const std::string file = private_profile_write_path(settings_path.c_str());
  if (file != settings_path && !make_folders(fs::path(file).parent_path())) return false;
  std::array<std::string, std::size(fields)> texts;
  std::array<ProfileValue, std::size(fields)> values;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    GetDlgItemTextA(dialog, fields[i].item, &texts[i]);
    values[i] = {fields[i].key, texts[i].c_str()};
  }
  // A read-only zelo.ini is refused, as Windows refuses to write it.
  return write_private_profile_values("ss", values, settings_path.c_str());
}

void report_failed_save(HWND dialog) {
  const std::string message =
      "設定を保存できませんでした。zelo.ini は変更されていません。\n"
      "ファイルとフォルダーに書き込めるか、ディスクに空きがあるかを確かめてください。\n\n"
      "The settings could not be saved; zelo.ini was left as it was. Check that the file and "
      "its folder can be written to and that the disk is not full.\n\n" +
      private_profile_write_path(settings_path.c_str());
  std::string caption;
  LoadStringA(settings_instance, display_name_string_id, &caption);
  MessageBoxA(dialog, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

int show_settings_dialog(HINSTANCE instance, const std::string& exe_dir) {
  settings_instance = instance;
  settings_path = exe_dir + show_files::settings;
  const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(settings_dialog_id), nullptr,
                                         settings_dialog_proc, 0);
  if (result == -1) {
    std::fprintf(stderr, "zelo: cannot open the settings dialog: %s\n",
                 last_dialog_failure().c_str());
    return 1;
  }
  return 0;
}

BOOL settings_dialog_proc(HWND dialog, UINT message, WPARAM w_param, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      fill_fields(dialog);
      return false;  // no initial focus
    case WM_COMMAND:
      // The whole wParam counts: only a button's click (notification 0) acts.
      if (w_param == IDOK) {
        if (save_fields(dialog)) {
          EndDialog(dialog, 1);
        } else {
          report_failed_save(dialog);
        }
        return true;
      }
      if (w_param == IDCANCEL) {
        EndDialog(dialog, 1);
        return true;
      }
      return false;
    case WM_DESTROY:
      EndDialog(dialog, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace zelo
