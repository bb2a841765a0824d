// Private to the platform: files that stb_image 2.27, the decoder Debian ships, would read out
// of bounds or forever, found before it sees them.
#pragma once

#include <cstdio>

namespace zelo {

// False for such a file: a JPEG with a Huffman table of more than 256 codes (its bytes written
// past the table) or a scan using a table not yet defined (read from uncleared memory, far out of
// bounds), a run-length HDR image with a run of no texels or cut short (read forever), a binary PNM
// with a header number past INT_MAX (an overflow), of 16 bits a channel (read past the buffer,
// bytes swapped) or shorter than its texels (filled from uncleared memory). True for anything else.
// Reads from the file's current position and returns to it.
bool stb_reads_safely(std::FILE* file);

}  // namespace zelo
