// Process entry: long options first, then the saver's own entry point with the rest.
#include <cstdio>

#include "app/command_line.h"
#include "app/saver.h"

int main(int argc, char** argv) {
  const zelo::LaunchOptions options = zelo::parse_launch_options(argc, argv);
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
  return zelo::WinMain(nullptr, nullptr, options.saver_command.c_str(), 0, options);
}
