// The settings dialog procedure driven through the dialog host's own message routing, with an
// offscreen stand-in for the person: what the fields show, what OK writes, what Cancel, Escape
// and the close box leave alone, and a save that fails.
#include "app/settings_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/dialog.h"
#include "platform/win32/profile.h"
#include "resources/program_resources.h"
#include "temp_dir.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

// The six edit controls the dialog shows; field_texts reads them in this order, and the Session
// and test maps key on these ids or on literals 1000 to 1005, which the expected files below pair
// with sec, max, eye_sec, windowed, rand and mp3 in that order.
constexpr int edit_ids[] = {sec_edit_id,      max_edit_id,  eye_sec_edit_id,
                            windowed_edit_id, rand_edit_id, mp3_edit_id};

std::map<int, std::string> field_texts(HWND dialog) {
  std::map<int, std::string> texts;
  // The map's operator[] adds the key before the read fills it, so the result always holds all six
  // ids.
  for (int id : edit_ids) GetDlgItemTextA(dialog, id, &texts[id]);
  return texts;
}

// What happened while the stand-in person used the dialog.
struct Session {
  // Stays -1 until show_settings_dialog returns; the cancel and close cases expect 0.
  int exit_code = -1;
  // Read before `act` runs, so it holds what the dialog loaded from the file or its defaults, not
  // anything typed.
  std::map<int, std::string> shown;  // the fields as the dialog opened
  // Taken inside the callback, right after `act`, while the dialog window still exists.
  bool ended = false;                // whether the dialog had ended when the person was done
  // The text of each message box the dialog raised; the caption is ignored and every box is
  // answered with IDOK.
  std::vector<std::string> messages;
};

// Opens the dialog on `dir` and lets `act` do what a person would.
Session run_dialog(const fs::path& dir, const std::function<void(HWND)>& act) {
  Session session;
  // Both callbacks capture `session` by reference, so they are installed before
  // show_settings_dialog is called and must run before run_dialog returns.
  use_offscreen_dialogs({
      [&](HWND dialog) {
        session.shown = field_texts(dialog);
        act(dialog);
        session.ended = dialog_ended(dialog);
      },
      [&](const std::string& text, const std::string&) {
        session.messages.push_back(text);
        return IDOK;
      },
  });
  // Appending an empty element gives the directory a trailing separator, for example "/tmp/x"
  // becomes "/tmp/x/".
  session.exit_code = show_settings_dialog(program_instance(), (dir / "").string());
  return session;
}

void type_into(HWND dialog, const std::map<int, std::string>& typed) {
  // Fields missing from `typed` keep whatever they showed when the dialog opened.
  for (const auto& [id, text] : typed) SetDlgItemTextA(dialog, id, text.c_str());
}

std::set<std::string> file_names(const fs::path& dir) {
  std::set<std::string> names;
  // Direct children only, so any extra entry left beside zelo.ini makes the set comparisons fail.
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// CRLF endings, a comment inside [ss], a key in another case with spaces round '=', sections
// before and after [ss], and one section with no blank line before it: all of it must survive a
// save apart from the values the dialog writes.
const std::string other_lines =
    "; written by hand\r\n"
    "[mob_file]\r\n"
    "body=zelo_xb.x\r\n"
    "\r\n"
    "[ss]\r\n"
    "; the crowd\r\n"
    "MAX = 20\r\n"
    "sec=30\r\n"
    "\r\n"
    "[mob_shade]\r\n"
    "body=zelo_sb.x\r\n"
    "[mob]\r\n"
    "l_arm_x=0.5\r\n";

// Each field shows the file's text as written, with no number parsing and no length limit, and the
// dialog's defaults when there is no file.
TEST(SettingsDialog, FieldsShowTheFileOrTheDialogDefaults) {
  const std::string long_name(300, 'n');
  struct Case {
    const char* what;
    std::string ini;  // empty: no file
    std::map<int, std::string> shown;
  } cases[] = {
      {"no file",
       "",
       {{1000, "30"}, {1001, "50"}, {1002, "100"}, {1003, "0"}, {1004, "0"},
        {1005, "Orvaskendal_zelo.mp3"}}},
      {"values whole, at any length",
       "[ss]\nsec=12345678901234567890\nmax=x\nwindowed=2\nrand=\nmp3=" + long_name + "\n",
       {{1000, "12345678901234567890"}, {1001, "x"}, {1002, "100"}, {1003, "2"}, {1004, ""},
        {1005, long_name}}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // Writing only when there is text leaves the first case with no zelo.ini at all.
    if (!c.ini.empty()) dir.write("zelo.ini", c.ini);
    const Session session =
        run_dialog(dir.path(), [](HWND dialog) { click_dialog_button(dialog, IDCANCEL); });
    EXPECT_EQ(session.shown, c.shown) << c.what;
    EXPECT_EQ(session.exit_code, 0) << c.what;
  }
}

TEST(SettingsDialog, OkWritesEveryFieldAsTypedInTheDialogsOrder) {
  const std::string long_name = std::string(280, 'm') + ".mp3";
  struct Case {
    const char* what;
    std::function<void(HWND)> confirm;
  } cases[] = {
      {"OK clicked", [](HWND dialog) { click_dialog_button(dialog, IDOK); }},
      {"Enter pressed", [](HWND dialog) { act_on_dialog(dialog, DialogAction::press_enter); }},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const Session session = run_dialog(dir.path(), [&](HWND dialog) {
      // 1000 and 1004 are left alone, so they are saved as shown (sec=30, rand=0); " 7 " keeps its
      // spaces and "" becomes "eye_sec=" with nothing after it.
      type_into(dialog, {{1001, " 7 "}, {1002, ""}, {1003, "2"}, {1005, long_name}});
      c.confirm(dialog);
    });
    EXPECT_TRUE(session.ended) << c.what;
    EXPECT_TRUE(session.messages.empty()) << c.what;
    // With no file to begin with, the keys come out in the dialog's field order under a new [ss]
    // section, with LF endings.
    EXPECT_EQ(dir.read("zelo.ini"), "[ss]\nsec=30\nmax= 7 \neye_sec=\nwindowed=2\nrand=0\nmp3=" +
                                        long_name + "\n")
        << c.what;
    // The save leaves no other file beside zelo.ini.
    EXPECT_EQ(file_names(dir.path()), std::set<std::string>{"zelo.ini"}) << c.what;
  }
}

TEST(SettingsDialog, OkKeepsEveryOtherLineOfTheFile) {
  test::TempDir dir;
  dir.write("zelo.ini", other_lines);
  const Session session = run_dialog(dir.path(), [](HWND dialog) {
    type_into(dialog, {{1000, "45"}});
    click_dialog_button(dialog, IDOK);
  });
  EXPECT_TRUE(session.ended);
  // sec is replaced on its own line and "MAX = 20" keeps its case and spacing; the four keys the
  // file lacked follow the last [ss] line, before the blank line that ends the section, with CRLF
  // like the rest of the file.
  EXPECT_EQ(dir.read("zelo.ini"),
            "; written by hand\r\n"
            "[mob_file]\r\n"
            "body=zelo_xb.x\r\n"
            "\r\n"
            "[ss]\r\n"
            "; the crowd\r\n"
            "MAX = 20\r\n"
            "sec=45\r\n"
            "eye_sec=100\r\n"
            "windowed=0\r\n"
            "rand=0\r\n"
            "mp3=Orvaskendal_zelo.mp3\r\n"
            "\r\n"
            "[mob_shade]\r\n"
            "body=zelo_sb.x\r\n"
            "[mob]\r\n"
            "l_arm_x=0.5\r\n");
}

TEST(SettingsDialog, CancelEscapeAndTheCloseBoxWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(HWND)> leave;
  } cases[] = {
      {"Cancel clicked", [](HWND dialog) { click_dialog_button(dialog, IDCANCEL); }},
      {"Escape", [](HWND dialog) { act_on_dialog(dialog, DialogAction::press_escape); }},
      {"close box", [](HWND dialog) { act_on_dialog(dialog, DialogAction::close_box); }},
  };
  for (const Case& c : cases) {
    // Each way out is tried with the hand-written file present and with no file at all.
    for (const bool has_file : {true, false}) {
      test::TempDir dir;
      if (has_file) dir.write("zelo.ini", other_lines);
      const Session session = run_dialog(dir.path(), [&](HWND dialog) {
        // The typed values must be thrown away: the file stays byte for byte as it was.
        type_into(dialog, {{1000, "99"}, {1005, "other.mp3"}});
        c.leave(dialog);
      });
      EXPECT_TRUE(session.ended) << c.what;
      EXPECT_EQ(session.exit_code, 0) << c.what;
      // Without a file to begin with, leaving the dialog must not create one.
      EXPECT_EQ(file_names(dir.path()).size(), has_file ? 1u : 0u) << c.what;
      if (has_file) {
        EXPECT_EQ(dir.read("zelo.ini"), other_lines) << c.what;
      }
    }
  }
}

// Only a button's click notification acts: the whole wParam is compared.
TEST(SettingsDialog, OtherCommandsAndMessagesAreNotHandled) {
  // The value is only placed in the high word of wParam, next to IDOK.
  const WPARAM en_change = 0x0300;
  struct Case {
    const char* what;
    UINT message;
    WPARAM w_param;
  } cases[] = {
      {"notification on id 1", WM_COMMAND, MAKEWPARAM(IDOK, en_change)},
      {"notification on id 2", WM_COMMAND, MAKEWPARAM(IDCANCEL, 1)},
      {"an edit's id", WM_COMMAND, sec_edit_id},
      {"a message the dialog leaves alone", WM_CLOSE, 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // Starts true, so the test only passes if the procedure itself returns FALSE.
    BOOL handled = true;
    const Session session = run_dialog(dir.path(), [&](HWND dialog) {
      // Called directly rather than through the host's routing, so its return value can be read.
      handled = settings_dialog_proc(dialog, c.message, c.w_param, 0);
    });
    EXPECT_FALSE(handled) << c.what;
    EXPECT_FALSE(session.ended) << c.what;
    EXPECT_TRUE(file_names(dir.path()).empty()) << c.what;
  }
}

TEST(SettingsDialog, AFailedSaveSaysSoKeepsTheDialogOpenAndTheFileAsItWas) {
  struct Case {
    const char* what;
    std::function<void(const test::TempDir&)> prepare;
    std::string subdirectory;  // the program directory inside the scratch one
    std::map<int, std::string> typed;
  } cases[] = {
      // The last field fails after five good writes: none of them may reach the file.
      {"a field the file cannot hold",
       [](const test::TempDir& d) { d.write("zelo.ini", other_lines); },
       "",
       {{1000, "45"}, {1005, "a\nb"}}},
      {"zelo.ini is a directory",
       [](const test::TempDir& d) { fs::create_directory(d.path() / "zelo.ini"); },
       "",
       {}},
      {"the directory is gone", [](const test::TempDir&) {}, "missing", {}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    c.prepare(dir);
    const std::set<std::string> before = file_names(dir.path());
    // Starts true, so the case passes only if the dialog was seen still open after OK.
    bool ended_after_ok = true;
    const Session session = run_dialog(dir.path() / c.subdirectory, [&](HWND dialog) {
      type_into(dialog, c.typed);
      // The save fails here; the message box is answered and the dialog must stay open.
      click_dialog_button(dialog, IDOK);
      ended_after_ok = dialog_ended(dialog);
      // Cancel is what ends the dialog and lets show_settings_dialog return.
      click_dialog_button(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ended_after_ok) << c.what;
    ASSERT_EQ(session.messages.size(), 1u) << c.what;
    // The message names the full path of the file that could not be written.
    EXPECT_NE(session.messages[0].find((dir.path() / c.subdirectory / "zelo.ini").string()),
              std::string::npos)
        << c.what;
    EXPECT_TRUE(session.ended) << c.what;
    // No partial or extra file is left behind, and the missing directory is not created.
    EXPECT_EQ(file_names(dir.path()), before) << c.what;
    // Only the first case starts with a regular zelo.ini, whose bytes must be unchanged.
    if (fs::is_regular_file(dir.path() / "zelo.ini")) {
      EXPECT_EQ(dir.read("zelo.ini"), other_lines) << c.what;
    }
  }
}

TEST(SettingsDialog, ASymlinkedFileIsSavedWhereItLives) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "shared");
  dir.write("shared/zelo.ini", other_lines);
  fs::create_directory(dir.path() / "program");
  // A relative link from program/zelo.ini to the file in shared.
  fs::create_symlink("../shared/zelo.ini", dir.path() / "program" / "zelo.ini");
  run_dialog(dir.path() / "program", [](HWND dialog) {
    type_into(dialog, {{1001, "9"}});
    click_dialog_button(dialog, IDOK);
  });
  // The save writes through the link rather than putting a plain file in its place.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "program" / "zelo.ini"));
  EXPECT_NE(dir.read("shared/zelo.ini").find("MAX = 9\r\n"), std::string::npos);
  // Nothing extra is left beside the real file.
  EXPECT_EQ(file_names(dir.path() / "shared"), std::set<std::string>{"zelo.ini"});
}

// Found by holding the profile against Windows: a lone CR inside a value made every save fail.
TEST(SettingsDialog, ALoneCrInAValueNeverBlocksASave) {
  test::TempDir dir;
  // A CR inside the mp3 value on an LF file.
  dir.write("zelo.ini", "[ss]\nmp3=a\rb\nmax=9\n");
  const Session session = run_dialog(dir.path(), [](HWND dialog) {
    type_into(dialog, {{1001, "8"}});
    click_dialog_button(dialog, IDOK);
  });
  // The field shows the value only up to the CR.
  EXPECT_EQ(session.shown.at(mp3_edit_id), "a");
  EXPECT_TRUE(session.ended);
  EXPECT_TRUE(session.messages.empty());
  // The mp3 line is kept byte for byte, max changes in place, and the missing keys are appended
  // after it in field order with the file's LF endings.
  EXPECT_EQ(dir.read("zelo.ini"),
            "[ss]\nmp3=a\rb\nmax=8\nsec=30\neye_sec=100\nwindowed=0\nrand=0\n");
}

// The program's zelo.ini in front of which the user's stands, as the program runs without --dir.
class UserSettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(program_dir());
    dir.write("program/zelo.ini", other_lines);
    // From here on, reads and writes of the program's zelo.ini go through the user's file, which
    // does not exist yet.
    map_private_profile(program_file().c_str(), user_file().c_str());
  }
  // Removes the mapping so that later tests see the plain profile again.
  void TearDown() override { map_private_profile(program_file().c_str(), nullptr); }

  fs::path program_dir() const { return dir.path() / "program"; }
  std::string program_file() const { return dir.file("program/zelo.ini"); }
  // Nothing under home exists until a save creates it.
  std::string user_file() const { return dir.file("home/.config/zelo/zelo.ini"); }

  test::TempDir dir;
};

TEST_F(UserSettingsDialog, OkSavesIntoTheUsersFileAndTheProgramsKeepsEveryByte) {
  const Session session = run_dialog(program_dir(), [](HWND dialog) {
    type_into(dialog, {{1000, "45"}});
    click_dialog_button(dialog, IDOK);
  });
  EXPECT_EQ(session.shown.at(max_edit_id), "20");  // the program's, as the user has none
  EXPECT_TRUE(session.ended);
  EXPECT_TRUE(session.messages.empty());
  // The user's new file holds only [ss] with all six keys, LF endings, and max taken from the
  // program's file.
  EXPECT_EQ(dir.read("home/.config/zelo/zelo.ini"),
            "[ss]\nsec=45\nmax=20\neye_sec=100\nwindowed=0\nrand=0\nmp3=Orvaskendal_zelo.mp3\n");
  EXPECT_EQ(dir.read("program/zelo.ini"), other_lines);
  EXPECT_EQ(file_names(program_dir()), std::set<std::string>{"zelo.ini"});
  // Each directory the save creates is open to its owner only.
  for (const char* made : {"home", "home/.config", "home/.config/zelo"}) {
    EXPECT_EQ(fs::status(dir.path() / made).permissions(), fs::perms::owner_all) << made;
  }

  // The user's values stand before the program's from then on.
  dir.write("home/.config/zelo/zelo.ini", "[ss]\nsec=45\n");
  const Session again =
      run_dialog(program_dir(), [](HWND dialog) { click_dialog_button(dialog, IDCANCEL); });
  // sec now comes from the user's file and max still comes from the program's.
  EXPECT_EQ(again.shown.at(sec_edit_id), "45");
  EXPECT_EQ(again.shown.at(max_edit_id), "20");
}

TEST_F(UserSettingsDialog, AFailedSaveNamesTheUsersFileAndChangesNeitherFile) {
  struct Case {
    const char* what;
    std::function<void(const test::TempDir&)> prepare;
  } cases[] = {
      {"the user's file is read-only",
       [](const test::TempDir& d) {
         // create_directories builds home and .config on the way to zelo.
         fs::create_directories(d.path() / "home/.config/zelo");
         // write returns the file's path, which is then made read-only for owner and group.
         fs::permissions(d.write("home/.config/zelo/zelo.ini", "[ss]\nmax=9\n"),
                         fs::perms::owner_read | fs::perms::group_read);
       }},
      {"the user's file is a directory",
       [](const test::TempDir& d) {
         fs::create_directories(d.path() / "home/.config/zelo/zelo.ini");
       }},
      {"the configuration folder is a file",
       [](const test::TempDir& d) {
         fs::create_directory(d.path() / "home");
         // A plain file where the configuration directory should be, so the zelo directory cannot
         // be made under it.
         d.write("home/.config", "not a folder");
       }},
  };
  for (const Case& c : cases) {
    // All cases share one fixture directory, so each clears home before it builds its own.
    fs::remove_all(dir.path() / "home");
    c.prepare(dir);
    bool ended_after_ok = true;
    const Session session = run_dialog(program_dir(), [&](HWND dialog) {
      type_into(dialog, {{1000, "45"}});
      click_dialog_button(dialog, IDOK);
      ended_after_ok = dialog_ended(dialog);
      click_dialog_button(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ended_after_ok) << c.what;
    ASSERT_EQ(session.messages.size(), 1u) << c.what;
    // The message names the user's file, not the program's.
    EXPECT_NE(session.messages[0].find(user_file()), std::string::npos) << c.what;
    EXPECT_EQ(dir.read("program/zelo.ini"), other_lines) << c.what;
    // Only the read-only case leaves a regular user file; its content and its directory must be
    // untouched.
    if (fs::is_regular_file(user_file())) {
      EXPECT_EQ(dir.read("home/.config/zelo/zelo.ini"), "[ss]\nmax=9\n") << c.what;
      EXPECT_EQ(file_names(dir.path() / "home/.config/zelo"), std::set<std::string>{"zelo.ini"})
          << c.what;
    }
  }
}

}  // namespace
}  // namespace zelo
