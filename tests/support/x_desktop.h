// A private X display for end-to-end tests of the program's windows: an Xvfb server of the
// test's own, programs started on it, and xdotool standing in for the person at it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zelo::test {

// A program running beside the test, its output kept in files; killed if still running at the end.
class ChildProcess {
 public:
  // Looks `argv[0]` up on PATH and runs it in the test's environment changed by `env_changes`:
  // "NAME=value" sets a variable, a bare "NAME" removes it.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running();
  // As a screen-saver daemon ends its module; nothing once the program has ended.
  void send_signal(int signal_number);
  // Stops the program and returns once it has stopped, so what the test does next certainly
  // happens before the program can act; false when it had already ended.
  bool pause();
  void resume();
  // The exit code once it has ended (-1 for a signal), or nothing if it still runs after `seconds`.
  std::optional<int> wait(double seconds);
  // The signal that ended it, once wait() has seen it end by one; 0 otherwise.
  int ended_by_signal() const { return ended_by_signal_; }
  std::string output() const;
  std::string errors() const;

 private:
  TempDir scratch_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  int ended_by_signal_ = 0;
};

// Whom the tests run a program as when permissions must hold: root writes past every one, so
// under root that is nobody, through setpriv; otherwise the tests' own user, with no prefix.
struct UnprivilegedUser {
  uid_t uid;
  gid_t gid;
  std::vector<std::string> prefix;  // put before a program's argv
};
UnprivilegedUser unprivileged_user();

class XDesktop {
 public:
  XDesktop();  // display() is empty when no server could be started
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  const std::string& display() const { return display_; }
  std::string display_env() const { return "DISPLAY=" + display_; }

  // Runs xdotool with `args` on this display and returns what it printed.
  std::string xdotool(const std::vector<std::string>& args) const;
  // The first mapped window whose name matches the regular expression, waiting up to `seconds`.
  std::optional<std::string> wait_for_window(const std::string& name_pattern,
                                             double seconds) const;
  bool window_shown(const std::string& name_pattern) const;

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry geometry(const std::string& window) const;
  // What a window manager sends the program when the window's close box is clicked.
  void click_close_box(const std::string& window) const;
  // The window states the program asked for (_NET_WM_STATE), as atom names.
  std::vector<std::string> window_states(const std::string& window) const;
  // The window's icons for the desktop (_NET_WM_ICON): per icon its width, its height and its
  // pixels as 0xAARRGGBB, row by row.
  std::vector<unsigned long> window_icon(const std::string& window) const;

 private:
  pid_t server_ = -1;
  std::string display_;
};

}  // namespace zelo::test
