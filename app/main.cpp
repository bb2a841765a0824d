// Process entry: long options first, then the saver's own entry point with the rest.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/command_line.h"
#include "app/data_check.h"
#include "app/saver.h"
#include "app/settings.h"
#include "resources/program_resources.h"

namespace {

// The show moves into its data directory; paths the user typed mean where the user stood.
void anchor_paths(zelo::LaunchOptions& options) {
  std::error_code ignored;
  if (options.dir) options.dir = std::filesystem::absolute(*options.dir, ignored).string();
  if (options.capture_dir) {
    options.capture_dir = std::filesystem::absolute(*options.capture_dir, ignored).string();
  }
  if (options.trace_path) {
    options.trace_path = std::filesystem::absolute(*options.trace_path, ignored).string();
  }
}

}  // namespace

int main(int argc, char** argv) {
  zelo::LaunchOptions options = zelo::parse_launch_options(argc, argv);
  zelo::take_daemon_window(options, std::getenv("XSCREENSAVER_WINDOW"));
  anchor_paths(options);
  if (!options.error.empty()) {
    std::fprintf(stderr, "zelo: %s\n%s", options.error.c_str(), zelo::usage_text().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(zelo::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("zelo " ZELO_VERSION);
    return 0;
  }
  const std::string exe_dir = zelo::find_exe_dir(options);
  // --dir DIR keeps DIR/zelo.ini alone: a data directory is checked and run as it stands.
  if (!options.dir) zelo::use_user_settings(exe_dir);
  if (options.check) return zelo::run_data_check(exe_dir, stdout);
  return zelo::WinMain(zelo::program_instance(), nullptr, options.saver_command.c_str(), 0,
                       options);
}
