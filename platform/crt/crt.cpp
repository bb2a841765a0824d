// rand/srand as the classic linear congruential generator with a 15-bit result; number
// conversion that ignores the process locale; path helpers.
#include "platform/crt/crt.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>

namespace zelo {

namespace {

std::uint32_t rand_state = 1;  // as if srand(1) had been called

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_blanks(const char* text) {
  while (is_blank(*text)) ++text;
  return text;
}

}  // namespace

void srand(unsigned seed) { rand_state = seed; }

int rand() {
  rand_state = rand_state * 214013u + 2531011u;
  return static_cast<int>((rand_state >> 16) & 0x7FFFu);
}

int atoi(const char* text) {
  text = skip_blanks(text);
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::int64_t value = 0;
  for (; is_digit(*text); ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<std::int64_t>(INT32_MAX) + 1) break;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double atof(const char* text) {
  // The C locale, whatever the process's: a desktop locale may write its decimal point as ','.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  text = skip_blanks(text);
  const char* digits = text + (*text == '-' || *text == '+');
  // strtod would also take "inf", "nan" and hex; here a number starts with a digit or ".digit".
  if (!is_digit(digits[0]) && !(digits[0] == '.' && is_digit(digits[1]))) return 0.0;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0.0;
  return ::strtod_l(text, nullptr, c_locale);
}

void _splitpath(const char* path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext) {
  const std::string whole = path ? path : "";
  const std::size_t slash = whole.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = whole.substr(name_start);
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.find_last_of('.');
  const bool has_ext = dot != std::string::npos && dot > 0;

  if (drive) drive->clear();
  if (dir) *dir = whole.substr(0, name_start);
  if (fname) *fname = has_ext ? name.substr(0, dot) : name;
  if (ext) *ext = has_ext ? name.substr(dot) : std::string();
}

int _chdir(const char* dir) {
  if (dir == nullptr || *dir == '\0') return -1;
  return ::chdir(dir) == 0 ? 0 : -1;
}

}  // namespace zelo
