// The number-file format: field conversion, the row loop and its failures.
#include <string>

#include <gtest/gtest.h>

#include "resources/number_file.h"
#include "temp_dir.h"

namespace zelo {
namespace {

// Only a comma ends a field: "1;2;3" and tabs read 1 and then zeros, a field that is not a number
// ("x") reads 0, and every read past the line's end gives 0, so a cursor can be asked for more
// fields than the line holds.
TEST(NumberFile, FieldStepSkipsToTheNextCommaAndPadsWithZeros) {
  struct Case {
    const char* line;
    float fields[4];
  } cases[] = {
      {"1.5,,2", {1.5f, 0, 2, 0}},
      {"1, 2 ,3", {1, 2, 3, 0}},
      {"1;2;3", {1, 0, 0, 0}},
      {"1\t2\t3", {1, 0, 0, 0}},
      {"x,7", {0, 7, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"1,2,3,4,5,6", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const std::string line = c.line;
    FieldCursor fields(line);
    for (float expected : c.fields) EXPECT_FLOAT_EQ(fields.next_real(), expected) << c.line;
  }
}

class NumberFileRead : public ::testing::Test {
 protected:
  // Reads each row's first field as a float; the result is empty when the whole read fails.
  std::optional<std::vector<float>> first_fields(const std::string& contents) {
    const std::string path = dir.write("t.csv", contents);
    return read_number_rows(path, [](FieldCursor& f) { return f.next_real(); });
  }
  test::TempDir dir;
};

// The first line must declare a positive count, so a missing file, an empty file, zero, a negative
// number, text or a blank first line each make the read fail.
TEST_F(NumberFileRead, FailsWithoutAPositiveDeclaredCount) {
  EXPECT_FALSE(read_number_rows(dir.file("missing.csv"), [](FieldCursor& f) {
    return f.next_int();
  }));
  for (const char* contents : {"", "0\n1\n", "-3\n1\n", "abc\n1\n", "\n1\n"}) {
    EXPECT_FALSE(first_fields(contents)) << '"' << contents << '"';
  }
}

// What the data check learns: how far the file got, the declared count, the fields per row.
TEST_F(NumberFileRead, LayoutTellsWhatTheReaderSaw) {
  struct Case {
    std::string contents;  // "missing": no file at all
    bool opened, has_first_line;
    std::int32_t declared;
    // Fields counted in each row read, in order: a blank line counts 0, and the "\r" before "\n"
    // adds no field.
    std::vector<int> row_fields;
  } cases[] = {
      {"missing", false, false, 0, {}},
      {"", true, false, 0, {}},
      {"x\n1,2\n", true, true, 0, {}},
      {"3\n1,2,3\n\n4,5\r\n", true, true, 3, {3, 0, 2}},
      {"1\n1,2,\n9,9\n", true, true, 1, {3}},  // a trailing comma opens an empty field
      {std::string("1\n1,2\0,3,4\n", 11), true, true, 1, {2}},  // text ends at a NUL
  };
  for (const Case& c : cases) {
    // "missing" names no file, so the reader is tested before anything opens.
    const std::string path =
        c.contents == "missing" ? dir.file("missing.csv") : dir.write("t.csv", c.contents);
    NumberFileLayout layout;
    // The layout is filled whether or not the read succeeds, which is how the failing cases above
    // still report what was seen.
    read_number_rows(path, [](FieldCursor& f) { return f.next_real(); }, &layout);
    EXPECT_EQ(layout.opened, c.opened) << c.contents;
    EXPECT_EQ(layout.has_first_line, c.has_first_line) << c.contents;
    EXPECT_EQ(layout.declared_rows, c.declared) << c.contents;
    EXPECT_EQ(layout.row_fields, c.row_fields) << c.contents;
  }
}

// Reading stops at the declared count even when more lines follow, and a shorter file yields the
// rows it has; "4abc" still declares 4, since the text after the number is ignored.
TEST_F(NumberFileRead, ReadsAtMostTheDeclaredRows) {
  struct Case {
    const char* contents;
    std::vector<float> rows;
  } cases[] = {
      {"2\n1\n2\n3\n4\n5\n", {1, 2}},
      {"3\n", {}},
      {"3\n1\n", {1}},
      {"3\n1\n\n2\n", {1, 0, 2}},  // a blank line is a row of zeros
      {"2\r\n1.5\r\n2.5\r\n", {1.5f, 2.5f}},
      {"4abc\n1\n2", {1, 2}},  // the last line needs no newline
      {"2000000000\n7\n8\n", {7, 8}},
  };
  for (const Case& c : cases) {
    const auto rows = first_fields(c.contents);
    ASSERT_TRUE(rows) << c.contents;
    EXPECT_EQ(*rows, c.rows) << c.contents;
  }
}

// Two billion rows are declared but only two exist, so the storage must grow with the rows
// actually read.
TEST_F(NumberFileRead, MemoryFollowsTheRowsReadNotTheDeclaredCount) {
  const auto rows = first_fields("2000000000\n7\n8\n");
  ASSERT_TRUE(rows);
  EXPECT_LT(rows->capacity(), 1000u);
}

// 5000 spaces between two fields still leave a single row, and the second row, which has one
// field, pads its second value with 0.
TEST_F(NumberFileRead, ALongLineIsOneRow) {
  std::string line = "5," + std::string(5000, ' ') + "6";
  const std::string path = dir.write("long.csv", "2\n" + line + "\n9\n");
  const auto rows = read_number_rows(path, [](FieldCursor& f) {
    const float a = f.next_real();
    return std::pair(a, f.next_real());
  });
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0], std::pair(5.0f, 6.0f));
  EXPECT_EQ((*rows)[1], std::pair(9.0f, 0.0f));
}

// Each group of three fields becomes one vector; the second row holds only "1,2", so its first
// vector gets z = 0 and the other nine are zero.
TEST_F(NumberFileRead, MotionTableMapsThirtyFieldsOntoTenVectors) {
  std::string line;
  for (int i = 1; i <= 30; ++i) line += std::to_string(i) + (i < 30 ? "," : "\n");
  const CsvTable table = read_csv_table(dir.write("m.csv", "3\n" + line + "1,2\n"));
  ASSERT_EQ(table.row_count(), 2);
  const MotionRow& full = table.rows[0];
  EXPECT_EQ(full[0], D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(full[1], D3DXVECTOR3(4, 5, 6));
  EXPECT_EQ(full[9], D3DXVECTOR3(28, 29, 30));
  const MotionRow& short_row = table.rows[1];
  EXPECT_EQ(short_row[0], D3DXVECTOR3(1, 2, 0));
  for (int v = 1; v < 10; ++v) EXPECT_EQ(short_row[v], D3DXVECTOR3(0, 0, 0));

  // A missing file, or a count with no rows after it, gives an empty table.
  EXPECT_EQ(read_csv_table(dir.file("missing.csv")).row_count(), 0);
  EXPECT_EQ(read_csv_table(dir.write("none.csv", "5\n")).row_count(), 0);
}

}  // namespace
}  // namespace zelo
