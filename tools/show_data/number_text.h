// Number files as the saver reads them: the row count on the first line, then one row of
// comma-separated numbers per line, always printed the same way so every run writes equal bytes.
#pragma once

#include <string>
#include <vector>

namespace zelo::show_data {

// `value` with `decimals` places; a value that rounds to zero is written "0", never "-0.000".
std::string number(double value, int decimals);

// The values with `decimals` places each, separated by commas.
std::string number_row(const std::vector<double>& values, int decimals);

bool write_number_file(const std::string& path, const std::vector<std::string>& rows);

}  // namespace zelo::show_data
