// The C runtime subset whose behaviour the show depends on: the 15-bit rand, atoi, atof, _splitpath,
// _chdir.
// Declared in our namespace so the C library's own rand/srand stay untouched for everyone else.
#pragma once

#include <string>

namespace zelo {

// The show's formulas divide by this: rand() covers 0 ... 32767 whatever the C library's range.
constexpr int crt_rand_max = 32767;

void srand(unsigned seed);
int rand();

// Splits a path into drive (always empty here), directory (with its trailing '/'), file name and
// extension (with its dot). Any output may be null when it is not wanted; nothing is truncated.
void _splitpath(const char* path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext);

// As MSVC's atoi: blanks skipped, optional sign, decimal digits; anything else ends the number
// and no digits give 0. Out-of-range values saturate to the 32-bit range.
int atoi(const char* text);
// As atof, decimal only and whatever the process locale: blanks, sign, digits, a full stop, an
// exponent. Hex, infinity and NaN spellings, and text that does not start with a number, give 0.
double atof(const char* text);

// 0 on success, -1 when the directory cannot be entered (an empty path included).
int _chdir(const char* dir);

}  // namespace zelo
