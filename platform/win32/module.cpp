// GetModuleFileNameA on Linux: /proc/self/exe names the executable behind any symlink.
#include "platform/win32/module.h"

#include <filesystem>
#include <system_error>

namespace zelo {

DWORD GetModuleFileNameA(HMODULE module, std::string* file_name) {
  file_name->clear();
  if (module != nullptr) return 0;
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return 0;
  *file_name = exe.string();
  return static_cast<DWORD>(file_name->size());
}

}  // namespace zelo
