// Binary and MSZIP-compressed twins of text .x files: the same tokens in the other encodings, so
// a test can hold what the three readers make of one file against each other.
#pragma once

#include <string>
#include <string_view>

namespace zelo::test {

// The text file's tokens in the binary encoding ("bin " header, the text's float size): runs of
// numbers become integer or float lists, the text's separators between them dropped.
std::string binary_twin(std::string_view text_file);

// `file` (text or binary) compressed: its header with "tzip" or "bzip", the inflated size, then
// MSZIP blocks of at most 32 KiB, each deflated on its own.
std::string compressed_twin(std::string_view file);

}  // namespace zelo::test
