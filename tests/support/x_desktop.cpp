// Xvfb on a display number it picks itself, child processes through posix_spawn, and the two
// things xdotool cannot do without a window manager, through Xlib.
#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// The process's own environment, which environment() copies as the base of every child's
// environment.
extern char** environ;

namespace zelo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, since both
// stream iterators are then at the end at once.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pointers point into `strings` and end with the null entry posix_spawnp needs, so `strings`
// must stay alive and unresized while they are used.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything before the first '='; for a bare "NAME", find gives npos and substr keeps the whole
// string.
std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with `changes` applied: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
  // Two passes: every inherited variable named by any change is dropped, whether the change sets
  // or removes it, and then only the changes that hold '=' are added. With HOME inherited,
  // "HOME=/tmp" leaves only HOME=/tmp and a bare "HOME" leaves no HOME at all.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool changed = false;
    for (const std::string& change : changes) changed |= variable_name(change) == variable_name(*e);
    if (!changed) env.emplace_back(*e);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env_changes,
            posix_spawn_file_actions_t* actions) {
  // argv and env live in this frame until posix_spawnp returns, which is as long as the pointer
  // arrays built from them are used.
  std::vector<std::string> env = environment(env_changes);
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> envp = c_strings(env);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno; any nonzero result is reported
  // as -1, meaning no child.
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  // Skips -1 and 0, so a failed spawn never sends SIGKILL to a process group; waitpid reaps the
  // killed child so no zombie is left.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The display number Xvfb writes once it accepts connections, or nothing after `seconds`.
std::optional<std::string> read_display_number(int fd, double seconds) {
  std::string number;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    // Polls in 100 ms slices, so the deadline is checked even while Xvfb writes nothing.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c;
    // End of file or a read error means the pipe closed before a whole line arrived, for example
    // because Xvfb exited.
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    // The newline ends the number: "1\n" gives "1". A newline that comes first gives an empty
    // string, which the constructor rejects.
    if (c == '\n') return number;
    number += c;
  }
  return std::nullopt;
}

}  // namespace

UnprivilegedUser unprivileged_user() {
  // Not root: the real ids and an empty prefix, so programs run unchanged.
  if (::geteuid() != 0) return {::getuid(), ::getgid(), {}};
  const passwd* nobody = ::getpwnam("nobody");
  // These fixed ids are used when there is no "nobody" entry.
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return {uid, gid,
          {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
           "--clear-groups"}};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env_changes) {
  // stdin comes from /dev/null, and stdout and stderr go to scratch files that output() and
  // errors() read later.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, scratch_.file("out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, scratch_.file("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_ = spawn(argv, env_changes, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn counts as already ended with 127, so wait() returns at once, running() is false
  // and the destructor kills nothing.
  if (pid_ < 0) exit_code_ = 127;
}

ChildProcess::~ChildProcess() {
  // Kills and reaps only a child whose end neither wait() nor pause() has recorded.
  if (!exit_code_) stop(pid_);
}

// wait(0) makes one non-blocking reap, so this call also records the exit code of a child that has
// just ended.
bool ChildProcess::running() { return !wait(0); }

void ChildProcess::send_signal(int signal_number) {
  // Checking first means a pid that has already been reaped, and may be reused, is never
  // signalled.
  if (running()) ::kill(pid_, signal_number);
}

bool ChildProcess::pause() {
  if (!running()) return false;
  ::kill(pid_, SIGSTOP);
  int status = 0;
  // WUNTRACED makes waitpid report a stop as well as an exit, so this blocks until SIGSTOP has
  // taken effect.
  if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  // The child ended instead of stopping; waitpid has reaped it, so the code is kept here because
  // wait() could not see it again.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

void ChildProcess::resume() { send_signal(SIGCONT); }

std::optional<int> ChildProcess::wait(double seconds) {
  // Polls every 20 ms with WNOHANG until the child is reaped or the deadline passes; with 0
  // seconds it tries once. Once exit_code_ is set, the loop is skipped and the recorded value is
  // returned.
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!exit_code_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (WIFSIGNALED(status)) ended_by_signal_ = WTERMSIG(status);
    } else if (Clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return exit_code_;
}

std::string ChildProcess::output() const { return slurp(scratch_.file("out")); }
std::string ChildProcess::errors() const { return slurp(scratch_.file("err")); }

XDesktop::XDesktop() {
  int pipe_fds[2];
  // On failure display_ stays empty, which callers take to mean no server.
  if (::pipe(pipe_fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Close the read end first: it may be the very descriptor the write end is moved to.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // "-displayfd 3" makes Xvfb write its chosen display number to descriptor 3, so the pipe's write
  // end is placed there in the child.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  // -noreset: the server would otherwise restart, refusing connections, whenever its last
  // client leaves, as between two programs of one test.
  server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset"},
                  {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  const std::optional<std::string> number =
      server_ > 0 ? read_display_number(pipe_fds[0], 20.0) : std::nullopt;
  ::close(pipe_fds[0]);
  // A number of "1" gives display ":1".
  if (number && !number->empty()) display_ = ":" + *number;
}

XDesktop::~XDesktop() { stop(server_); }

std::string XDesktop::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // A new process on this display for each call; if it still runs after 30 seconds, the destructor
  // kills it and whatever it printed so far is returned.
  ChildProcess tool(argv, {display_env()});
  tool.wait(30.0);
  return tool.output();
}

bool XDesktop::window_shown(const std::string& name_pattern) const {
  // Any printed window id counts as shown.
  return !xdotool({"search", "--onlyvisible", "--name", name_pattern}).empty();
}

std::optional<std::string> XDesktop::wait_for_window(const std::string& name_pattern,
                                                     double seconds) const {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  // do-while, so the search runs at least once even when `seconds` is 0; only the first
  // whitespace-separated id is returned.
  do {
    std::istringstream found(xdotool({"search", "--onlyvisible", "--name", name_pattern}));
    std::string window;
    if (found >> window) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

XDesktop::Geometry XDesktop::geometry(const std::string& window) const {
  // --shell prints KEY=value lines. Other keys are skipped, missing ones stay 0, and atoi gives 0
  // for a value it cannot parse.
  std::istringstream shell(xdotool({"getwindowgeometry", "--shell", window}));
  Geometry g;
  for (std::string line; std::getline(shell, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void XDesktop::click_close_box(const std::string& window) const {
  // Each call opens its own connection; XCloseDisplay flushes the sent event before the connection
  // goes away.
  Display* x = XOpenDisplay(display_.c_str());
  if (x == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // Window ids come as decimal text from xdotool; stoul throws on anything else.
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(x);
}

namespace {

// A property of 32-bit items, as Xlib hands them over: longs, sign-extended. Empty when unset.
std::vector<long> property_items(Display* x, const std::string& window, const char* name,
                                 Atom type) {
  std::vector<long> items;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Reads up to 1 << 20 items, the length being counted in 32-bit units, without deleting the
  // property.
  if (XGetWindowProperty(x, std::stoul(window), XInternAtom(x, name, False), 0, 1 << 20, False,
                         type, &actual, &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    // Xlib hands format-32 data over as an array of long, so each item takes sizeof(long) bytes on
    // the host.
    const auto* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
    XFree(data);
  }
  return items;
}

}  // namespace

std::vector<std::string> XDesktop::window_states(const std::string& window) const {
  std::vector<std::string> states;
  Display* x = XOpenDisplay(display_.c_str());
  if (x == nullptr) return states;
  for (long atom : property_items(x, window, "_NET_WM_STATE", XA_ATOM)) {
    // Each item is an atom, turned into its name through the server.
    char* name = XGetAtomName(x, static_cast<Atom>(atom));
    states.emplace_back(name);
    XFree(name);
  }
  XCloseDisplay(x);
  return states;
}

std::vector<unsigned long> XDesktop::window_icon(const std::string& window) const {
  std::vector<unsigned long> icon;
  Display* x = XOpenDisplay(display_.c_str());
  if (x == nullptr) return icon;
  for (long item : property_items(x, window, "_NET_WM_ICON", XA_CARDINAL)) {
    // The mask drops the sign extension: an item with alpha 0xFF arrives as a negative long, and
    // masking gives back 0xFFRRGGBB.
    icon.push_back(static_cast<unsigned long>(item) & 0xFFFFFFFFul);
  }
  XCloseDisplay(x);
  return icon;
}

}  // namespace zelo::test
