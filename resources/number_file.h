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

// What a reader saw of a file's layout, for the data check. Row i stands on line i + 2.
struct NumberFileLayout {
  bool opened = false;
  bool has_first_line = false;
  std::int32_t declared_rows = 0;
  std::vector<int> row_fields;  // comma-separated fields on each row read
};

// Fields in a row's text (up to a NUL, as the conversions see it); an empty line has none.
int count_fields(const std::string& line);

// Reads a number file, converting each row with `read_row(FieldCursor&)`. Returns nothing when
// the file cannot be opened, has no first line or declares a count that is not positive.
// Otherwise the rows read, at most the declared count: memory follows the rows actually present,
// and a line of any length is one row. `layout`, when given, receives what was seen.
template <class ReadRow>
auto read_number_rows(const std::string& path, ReadRow read_row,
                      NumberFileLayout* layout = nullptr)
    -> std::optional<std::vector<decltype(read_row(std::declval<FieldCursor&>()))>>;

// One row of a motion file: ten vectors from 30 reals.
using MotionRow = std::array<D3DXVECTOR3, 10>;

struct CsvTable {
  std::vector<MotionRow> rows;
  int row_count() const { return static_cast<int>(rows.size()); }
};

// Reads a motion file. On any failure the table is empty.
CsvTable read_csv_table(const std::string& path, NumberFileLayout* layout = nullptr);

// ---------------------------------------------------------------------------------------------

namespace number_file_detail {
bool read_line(std::istream& in, std::string* line);
}

template <class ReadRow>
auto read_number_rows(const std::string& path, ReadRow read_row, NumberFileLayout* layout)
    -> std::optional<std::vector<decltype(read_row(std::declval<FieldCursor&>()))>> {
  using Row = decltype(read_row(std::declval<FieldCursor&>()));
  NumberFileLayout unused;
  NumberFileLayout& seen = layout ? *layout : unused;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  seen.opened = static_cast<bool>(in);
  if (!in || !number_file_detail::read_line(in, &line)) return std::nullopt;
  seen.has_first_line = true;
  const std::int32_t declared = atoi(line.c_str());
  seen.declared_rows = declared;
  if (declared <= 0) return std::nullopt;

  std::vector<Row> rows;
  while (rows.size() < static_cast<std::size_t>(declared) &&
         number_file_detail::read_line(in, &line)) {
    FieldCursor fields(line);
    rows.push_back(read_row(fields));
    if (layout) layout->row_fields.push_back(count_fields(line));
  }
  return rows;
}

}  // namespace zelo
