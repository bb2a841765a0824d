// Formatting and writing the number files.
#include "number_text.h"

#include <cmath>
#include <cstdio>

namespace zelo::show_data {

std::string number(double value, int decimals) {
  // Values whose magnitude is below half a unit in the last place print as plain "0". With 2
  // decimals the limit is 0.005, so -0.004 gives "0", not "-0.00".
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string number_row(const std::vector<double>& values, int decimals) {
  std::string row;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The comma goes before every value but the first, so the row has no trailing comma.
    if (i > 0) row += ',';
    row += number(values[i], decimals);
  }
  return row;
}

bool write_number_file(const std::string& path, const std::vector<std::string>& rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "%zu\n", rows.size());
  for (const std::string& row : rows) std::fprintf(f, "%s\n", row.c_str());
  // A failed final flush on close also returns false.
  return std::fclose(f) == 0;
}

}  // namespace zelo::show_data
