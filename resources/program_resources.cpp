// The program's resources as data, written in Japanese (language 1041) like the dialog they
// describe: dialog 101 for the settings, string 1 for the display name, icon group 102.
#include "resources/program_resources.h"

#include "platform/win32/dialog.h"
#include "resources/program_icon.h"

namespace zelo {

namespace {

constexpr WORD japanese = 1041;

// Bordered single-line edits that scroll their text; labels left-aligned, each starting a group.
constexpr DWORD edit_style = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD label_style = SS_LEFT | WS_GROUP;

// In template order, which is the tab order of the buttons and edits.
constexpr DialogItemTemplate settings_items[] = {
    {ControlClass::button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 162, 7, 50, 14},
    {ControlClass::button, IDCANCEL, "ｷｬﾝｾﾙ", BS_PUSHBUTTON | WS_TABSTOP, 162, 25, 50, 14},
    {ControlClass::edit, sec_edit_id, "", edit_style, 58, 114, 38, 12},
    {ControlClass::edit, max_edit_id, "", edit_style, 58, 130, 38, 12},
    {ControlClass::label, -1, "増やすペース", label_style, 7, 120, 41, 8},
    {ControlClass::label, -1, "最大の列数", label_style, 7, 135, 35, 8},
    {ControlClass::label, -1, "*10ミリ秒", label_style, 100, 120, 28, 8},
    {ControlClass::edit, eye_sec_edit_id, "", edit_style, 58, 146, 38, 12},
    {ControlClass::edit, windowed_edit_id, "", edit_style, 58, 7, 38, 12},
    {ControlClass::label, -1, "視点移動の頻度", label_style, 7, 150, 49, 8},
    {ControlClass::label, -1, "ウインドウ表示", label_style, 7, 10, 43, 8},
    {ControlClass::label, -1, "10ミリ秒", label_style, 99, 150, 24, 8},
    {ControlClass::label, -1, "0:全画面　1:ウインドウ表示", label_style, 25, 19, 78, 8},
    {ControlClass::edit, rand_edit_id, "", edit_style, 58, 31, 38, 12},
    {ControlClass::label, -1, "再生モード", label_style, 7, 35, 32, 8},
    {ControlClass::label, -1, "0:スケジュール再生1:ランダム再生", label_style, 25, 45, 100, 8},
    {ControlClass::label, -1, "以下、ランダム再生時の設定", label_style, 7, 104, 85, 8},
    {ControlClass::edit, mp3_edit_id, "", edit_style, 58, 53, 104, 12},
    {ControlClass::label, -1, "音楽ファイル", label_style, 7, 57, 38, 8},
};

constexpr DialogTemplate dialogs[] = {
    {settings_dialog_id, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0,
     219, 195, "設定", 9, "ＭＳ Ｐゴシック", settings_items},
};

constexpr StringResource strings[] = {
    {display_name_string_id, "zeloが増殖"},
};

constexpr IconGroup icon_groups[] = {
    {program_icon_id, program_icon_images},
};

constexpr ModuleResources program_resources{japanese, dialogs, strings, icon_groups};

}  // namespace

HINSTANCE program_instance() { return module_instance(program_resources); }

}  // namespace zelo
