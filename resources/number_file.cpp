// Number-file line reading and the field step.
#include "resources/number_file.h"

#include "platform/crt/crt.h"

namespace zelo {

float FieldCursor::next_real() {
  const float value = static_cast<float>(atof(cursor_));
  step_past_field();
  return value;
}

std::int32_t FieldCursor::next_int() {
  const std::int32_t value = atoi(cursor_);
  step_past_field();
  return value;
}

D3DXVECTOR3 FieldCursor::next_vector() {
  const float x = next_real();
  const float y = next_real();
  const float z = next_real();
  return {x, y, z};
}

void FieldCursor::step_past_field() {
  while (*cursor_ != '\0' && *cursor_ != ',') ++cursor_;
  if (*cursor_ == ',') ++cursor_;
}

int count_fields(const std::string& line) {
  const char* text = line.c_str();
  if (*text == '\0') return 0;
  int fields = 1;
  for (; *text != '\0'; ++text) fields += *text == ',';
  return fields;
}

namespace number_file_detail {

// One line without its LF or CR LF; false at end of file. A NUL byte inside a line ends the
// line's text for conversion, as in the C string it would be read into.
bool read_line(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace number_file_detail

CsvTable read_csv_table(const std::string& path, NumberFileLayout* layout) {
  auto rows = read_number_rows(path, [](FieldCursor& fields) {
    MotionRow row;
    for (D3DXVECTOR3& v : row) v = fields.next_vector();
    return row;
  }, layout);
  return CsvTable{rows ? std::move(*rows) : std::vector<MotionRow>{}};
}

}  // namespace zelo
