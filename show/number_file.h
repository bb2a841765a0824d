// Number files: the comma-separated text format every show table, motion and path is stored in.
// Line 1 declares a row count; each later line is one row of fields read with atof or atoi.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/d3dx9/math.h"

namespace zelo {

// Walks the fields of one row. Each read converts the text at the cursor, then moves past the
// next comma; once the row's text is used up every further field reads 0.
class FieldCursor {
 public:
  explicit FieldCursor(const std::string& line) : cursor_(line.c_str()) {}
  float next_real();
  std::int32_t next_int();
  D3DXVECTOR3 next_vector();

 private:
  void step_past_field();
  const char* cursor_;
};

// Reads a number file, converting each row with `read_row(FieldCursor&)`. Returns nothing when
// the file cannot be opened, has no first line or declares a count that is not positive.
// Otherwise the rows read, at most the declared count: memory follows the rows actually present,
// and a line of any length is one row.
template <class ReadRow>
auto read_number_rows(const std::string& path, ReadRow read_row)
    -> std::optional<std::vector<decltype(read_row(std::declval<FieldCursor&>()))>>;

// One row of a motion file: ten vectors from 30 reals.
using MotionRow = std::array<D3DXVECTOR3, 10>;

struct CsvTable {
  std::vector<MotionRow> rows;
  int row_count() const { return static_cast<int>(rows.size()); }
};

// Reads a motion file. On any failure the table is empty.
CsvTable read_csv_table(const std::string& path);

// ---------------------------------------------------------------------------------------------

namespace number_file_detail {
bool read_line(std::istream& in, std::string* line);
}

template <class ReadRow>
auto read_number_rows(const std::string& path, ReadRow read_row)
    -> std::optional<std::vector<decltype(read_row(std::declval<FieldCursor&>()))>> {
  using Row = decltype(read_row(std::declval<FieldCursor&>()));
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !number_file_detail::read_line(in, &line)) return std::nullopt;
  const std::int32_t declared = atoi(line.c_str());
  if (declared <= 0) return std::nullopt;

  std::vector<Row> rows;
  while (rows.size() < static_cast<std::size_t>(declared) &&
         number_file_detail::read_line(in, &line)) {
    FieldCursor fields(line);
    rows.push_back(read_row(fields));
  }
  return rows;
}

}  // namespace zelo
