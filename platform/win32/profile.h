// The Win32 private-profile (INI) functions: case-insensitive sections and keys, defaults for
// whatever is missing, and writes that change one key and keep every other byte of the file.
// Lines end in CR LF, LF or a lone CR. As Windows can map a profile file to a user's own store,
// a file can be mapped to a user's file that its reads look in first and its writes go to.
#pragma once

#include <span>
#include <string>

#include "platform/win32/types.h"

namespace zelo {

// The integer at the start of the key's value (after blanks, with an optional sign), its digits
// taken modulo 2^32; 0 when the value does not start with a number, `default_value` when the
// file, section or key is missing or the value is empty. A negative value comes back as its
// unsigned 32-bit pattern.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT default_value,
                           const char* file_name);

// The key's value, without surrounding blanks and one pair of enclosing quotes, or
// `default_value` without its trailing blanks (null counts as empty) when the file, section or
// key is missing. Names match
// without regard to ASCII case or surrounding blanks; only the first matching section, and the
// first matching key in it, count. A null section or key finds nothing. Nothing is cut to a
// buffer size: the whole value lands in `value`. Returns its length.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                               std::string* value, const char* file_name);

// Sets section/key to `value`: the first matching key line is rewritten in place, a missing key
// is added at the end of its section, a missing section at the end of the file, a missing file
// is created (its folder is not). A mapped file's writes go to its user's file. The file is
// replaced atomically (a symlink is followed to the file it names) and keeps its permission
// bits; a new one gets 0644. Returns false, leaving the file as it was, when it cannot be read or
// written, is read-only (see MoveFileExA), or when a name or value would break the line format:
// a null argument, an empty name, ']' in the section, '=' in the key or a key starting with ';'
// or '[', a CR or LF anywhere.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file_name);

// Linux addition: sets several keys of one section, with the rules above, in one atomic
// replacement of the file, so no reader or crash ever sees some of them written and not the
// others. The file is replaced even when nothing changes, so a read-only file refuses every save
// alike. False, leaving the file as it was, when any of them cannot be written.
struct ProfileValue {
  const char* key;
  const char* value;
};
BOOL write_private_profile_values(const char* section, std::span<const ProfileValue> values,
                                  const char* file_name);

// From now on, reads of `file_name` look in `user_file_name` first and in `file_name` only for
// keys the user's file lacks or when it cannot be read; writes go to the user's file. Paths
// match after lexical normalisation. An empty or null `user_file_name` ends the mapping.
void map_private_profile(const char* file_name, const char* user_file_name);

// The file a write of `file_name` changes: its user's file when mapped, else itself.
std::string private_profile_write_path(const char* file_name);

// The file a read of section/key from `file_name` takes its value from; empty when no file
// holds the key and the read gives its default.
std::string private_profile_source(const char* section, const char* key, const char* file_name);

}  // namespace zelo
