// Tests for the private-profile reads and the byte-preserving, atomic profile writes.
#include "platform/win32/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

// Every name in dir, so a write test can show that no temporary or stray file was left beside the
// profile.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A missing key reads as "<default>", which tells it apart from a key whose value is empty.
std::string read_string(const char* section, const char* key, const std::string& file) {
  std::string value;
  GetPrivateProfileStringA(section, key, "<default>", &value, file.c_str());
  return value;
}

// Parameterised cases print as their name, not as raw bytes.
template <class Case>
void print_case_name(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Masks st_mode to the permission, setuid, setgid and sticky bits, dropping the file-type bits; a
// failed stat is reported through EXPECT_EQ.
mode_t permissions_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// ---- Reads ----

struct ReadCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;
};
// googletest finds this PrintTo by argument-dependent lookup and prints the case name in failure
// messages.
void PrintTo(const ReadCase& c, std::ostream* os) { print_case_name(c, os); }

class ReadStringTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  test::TempDir dir_;
};

// The returned length must match the text, for a found value and for the default alike.
TEST_P(ReadStringTest, FindsValueOrDefault) {
  const ReadCase& c = GetParam();
  const std::string file = dir_.write("zelo.ini", c.file);
  std::string value;
  const DWORD length =
      GetPrivateProfileStringA(c.section, c.key, "<default>", &value, file.c_str());
  EXPECT_EQ(value, c.expected);
  EXPECT_EQ(length, value.size());
}

// The last argument names each instance after its case. In OnlyOnePairOfQuotes, two quotes on each
// side lose one pair, leaving the value inside one pair; in LoneCrEndsTheValue, a CR alone ends
// the line, so k reads as a; in LaterDuplicateSectionIgnored, [SS] names the same section as [ss],
// and only the first one is searched.
INSTANTIATE_TEST_SUITE_P(
    Profile, ReadStringTest,
    ::testing::Values(
        ReadCase{"PlainKey", "[ss]\nmp3=song.mp3\n", "ss", "mp3", "song.mp3"},
        ReadCase{"MissingSection", "[ss]\nmp3=song.mp3\n", "other", "mp3", "<default>"},
        ReadCase{"MissingKey", "[ss]\nmp3=song.mp3\n", "ss", "max", "<default>"},
        ReadCase{"EmptyFile", "", "ss", "mp3", "<default>"},
        ReadCase{"NamesIgnoreCase", "[Ss]\nMP3=a\n", "sS", "mP3", "a"},
        ReadCase{"OddSpacing", "  [ \t ss  ]  \n \t mp3  =  \t a b \t \n", "ss", "mp3", "a b"},
        ReadCase{"CallerNamesTrimmed", "[ss]\nmp3=a\n", " ss ", " mp3 ", "a"},
        ReadCase{"DoubleQuotesRemoved", "[ss]\nk = \"  a b  \" \n", "ss", "k", "  a b  "},
        ReadCase{"SingleQuotesRemoved", "[ss]\nk='a'\n", "ss", "k", "a"},
        ReadCase{"OnlyOnePairOfQuotes", "[ss]\nk=\"\"a\"\"\n", "ss", "k", "\"a\""},
        ReadCase{"MismatchedQuotesKept", "[ss]\nk=\"a'\n", "ss", "k", "\"a'"},
        ReadCase{"LoneQuoteKept", "[ss]\nk=\"\n", "ss", "k", "\""},
        ReadCase{"InnerQuotesKept", "[ss]\nk=a \"b\"\n", "ss", "k", "a \"b\""},
        ReadCase{"EmptyValueIsNotMissing", "[ss]\nk=\n", "ss", "k", ""},
        ReadCase{"ValueKeepsLaterEquals", "[ss]\nk=a=b\n", "ss", "k", "a=b"},
        ReadCase{"CommentedKeyIgnored", "[ss]\n  ;k=1\nk=2\n", "ss", "k", "2"},
        ReadCase{"LineWithoutEqualsIgnored", "[ss]\nk\nk=2\n", "ss", "k", "2"},
        ReadCase{"FirstDuplicateKeyWins", "[ss]\nk=1\nk=2\n", "ss", "k", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[ss]\nk=1\n[ss]\nk=2\n", "ss", "k", "1"},
        ReadCase{"LaterDuplicateSectionIgnored", "[ss]\na=1\n[SS]\nk=2\n", "ss", "k", "<default>"},
        ReadCase{"KeyOfNextSectionNotSeen", "[ss]\na=1\n[tt]\nk=2\n", "ss", "k", "<default>"},
        ReadCase{"KeyBeforeAnySectionNeverFound", "k=1\n[ss]\n", "ss", "k", "<default>"},
        ReadCase{"CrLfStripped", "[ss]\r\nk=a\r\nj=b\r\n", "ss", "k", "a"},
        ReadCase{"LoneCrEndsTheValue", "[ss]\nk=a\rb\n", "ss", "k", "a"},
        ReadCase{"LoneCrLineEnds", "[ss]\rj=1\rk=2\r[tt]\rk=3\r", "ss", "k", "2"},
        ReadCase{"LoneCrEndsTheSection", "[ss]\rj=1\r[tt]\rk=3\r", "ss", "k", "<default>"},
        ReadCase{"LfCrIsTwoLineEnds", "[ss]\n\rk=2\n", "ss", "k", "2"},
        ReadCase{"BomIgnored", "\xEF\xBB\xBF[ss]\r\nk=a\r\n", "ss", "k", "a"},
        ReadCase{"LastLineWithoutNewline", "[ss]\nk=a", "ss", "k", "a"},
        ReadCase{"NullSectionFindsNothing", "[ss]\nk=a\n", nullptr, "k", "<default>"},
        ReadCase{"NullKeyFindsNothing", "[ss]\nk=a\n", "ss", nullptr, "<default>"}),
    [](const auto& info) { return info.param.name; });

class ProfileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  const std::string file = dir_.file("absent.ini");
  std::string value = "stale";
  // 8 is the length of "fallback", which replaces the stale text rather than adding to it.
  EXPECT_EQ(GetPrivateProfileStringA("ss", "mp3", "fallback", &value, file.c_str()), 8u);
  EXPECT_EQ(value, "fallback");
  // A null default gives an empty value and length 0.
  EXPECT_EQ(GetPrivateProfileStringA("ss", "mp3", nullptr, &value, file.c_str()), 0u);
  EXPECT_EQ(value, "");
  // A default's trailing blanks go, as on Windows; its leading ones stay.
  EXPECT_EQ(GetPrivateProfileStringA("ss", "mp3", " default \t ", &value, file.c_str()), 8u);
  EXPECT_EQ(value, " default");
  // A default of only blanks trims to nothing.
  EXPECT_EQ(GetPrivateProfileStringA("ss", "mp3", "  ", &value, file.c_str()), 0u);
  EXPECT_EQ(value, "");
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 50, file.c_str()), 50u);
  // The default comes back as the UINT bit pattern of the INT, so -1 becomes 0xFFFFFFFF.
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", -1, file.c_str()), 0xFFFFFFFFu);
}

TEST_F(ProfileTest, DirectoryReadsAsMissingFile) {
  // A directory in place of the file is read as no file at all, giving the default.
  EXPECT_EQ(read_string("ss", "k", dir_.path().string()), "<default>");
}

struct IntCase {
  const char* value;
  UINT expected;
};

TEST_F(ProfileTest, ParsesLeadingInteger) {
  constexpr INT kDefault = 42;
  // Quotes are removed as for strings, one sign may come right before the digits, and decimal
  // digits are added up to the first non-digit, modulo 2^32. So 4294967296 wraps to 0, -3 becomes
  // 2^32 - 3 = 4294967293, and -2147483649 becomes 2147483647. No digits gives 0, and a blank
  // value gives the default.
  const IntCase cases[] = {
      {"7", 7u},
      {"  7  ", 7u},
      {"007", 7u},
      {"+5", 5u},
      {"-3", 4294967293u},
      {"12abc", 12u},
      {"1 2", 1u},
      {"abc", 0u},
      {"-", 0u},
      {"- 5", 0u},
      {"0x10", 0u},
      {"\"9\"", 9u},
      {"", 42u},
      {"  ", 42u},
      // Digits add up modulo 2^32, as Windows reads them.
      {"2147483647", 2147483647u},
      {"2147483648", 2147483648u},
      {"4294967295", 4294967295u},
      {"4294967296", 0u},
      {"4294967297", 1u},
      {"99999999999999999999999", 4135583743u},
      {"-2147483648", 2147483648u},
      {"-2147483649", 2147483647u},
      {"-4294967297", 4294967295u},
      {"-99999999999999999999999", 159383553u},
  };
  for (const IntCase& c : cases) {
    // Each case rewrites the same file with only its own value under max.
    const std::string file = dir_.write("zelo.ini", std::string("[ss]\nmax=") + c.value + "\n");
    EXPECT_EQ(GetPrivateProfileIntA("ss", "max", kDefault, file.c_str()), c.expected)
        << "value \"" << c.value << "\"";
  }
}

TEST_F(ProfileTest, MissingIntKeyGivesDefaultBitPattern) {
  const std::string file = dir_.write("zelo.ini", "[ss]\nmax=5\n");
  EXPECT_EQ(GetPrivateProfileIntA("ss", "sec", 30, file.c_str()), 30u);
  // -2 comes back as 2^32 - 2 = 4294967294.
  EXPECT_EQ(GetPrivateProfileIntA("ss", "sec", -2, file.c_str()), 4294967294u);
}

// ---- Writes ----

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { print_case_name(c, os); }

class WriteTest : public ::testing::TestWithParam<WriteCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(WriteTest, ChangesOnlyTheKey) {
  const WriteCase& c = GetParam();
  const std::string file = dir_.write("zelo.ini", c.before);
  // Each case is checked three ways: the file's exact bytes, the value read back, and no other
  // file left in the directory.
  ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()));
  EXPECT_EQ(dir_.read("zelo.ini"), c.after);
  EXPECT_EQ(read_string(c.section, c.key, file), c.value);
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"zelo.ini"});
}

// In AddKeyBeforeBlankLines, a new key goes after the section's last key and above its blank
// lines. In AddSectionUsesMostlyCrLf, two CR LF ends against one LF pick CR LF for the new lines.
// ChangeReplacesQuotedValue shows that the old quotes are not kept.
INSTANTIATE_TEST_SUITE_P(
    Profile, WriteTest,
    ::testing::Values(
        WriteCase{"ChangeKeepsOtherLines",
                  "; settings\n[ss]\nmax=50\n\n; timing\nsec=30\n\n[other]\nmax=1\n", "ss", "max",
                  "7", "; settings\n[ss]\nmax=7\n\n; timing\nsec=30\n\n[other]\nmax=1\n"},
        WriteCase{"ChangeKeepsCrLf", "[ss]\r\nmax=50\r\nsec=30\r\n", "ss", "max", "7",
                  "[ss]\r\nmax=7\r\nsec=30\r\n"},
        WriteCase{"ChangeKeepsMixedEndings", "[ss]\r\nmax=50\nsec=30\r\n", "ss", "max", "7",
                  "[ss]\r\nmax=7\nsec=30\r\n"},
        WriteCase{"ChangeLastLineWithoutNewline", "[ss]\nsec=30\nmax=50", "ss", "max", "7",
                  "[ss]\nsec=30\nmax=7"},
        WriteCase{"ChangeKeepsSpacingUpToValue", "[ss]\n  Max \t=  \t50  \nsec=30\n", "ss", "max",
                  "7", "[ss]\n  Max \t=  \t7\nsec=30\n"},
        WriteCase{"ChangeReplacesQuotedValue", "[ss]\nmp3 = \"old song.mp3\"\n", "ss", "mp3",
                  "new.mp3", "[ss]\nmp3 = new.mp3\n"},
        WriteCase{"ChangeToEmpty", "[ss]\nmp3=a.mp3\n", "ss", "mp3", "", "[ss]\nmp3=\n"},
        WriteCase{"ChangeKeepsBom", "\xEF\xBB\xBF[ss]\r\nmax=50\r\n", "ss", "max", "7",
                  "\xEF\xBB\xBF[ss]\r\nmax=7\r\n"},
        WriteCase{"ChangeFirstDuplicateOnly", "[ss]\nmax=1\nmax=2\n[ss]\nmax=3\n", "ss", "max", "7",
                  "[ss]\nmax=7\nmax=2\n[ss]\nmax=3\n"},
        WriteCase{"ChangeMatchesAnyCase", "[SS]\nMax=50\n", "ss", "MAX", "7", "[SS]\nMax=7\n"},
        WriteCase{"ChangeDropsTrailingBlanks", "[ss]\nmax = 7 \n", "ss", "max", "7",
                  "[ss]\nmax = 7\n"},
        WriteCase{"AddKeyBeforeBlankLines", "[ss]\nmax=50\n\n\n[other]\nx=1\n", "ss", "sec", "30",
                  "[ss]\nmax=50\nsec=30\n\n\n[other]\nx=1\n"},
        WriteCase{"AddKeyAfterTrailingComment", "[ss]\nmax=50\n; end\n\n[other]\n", "ss", "sec",
                  "30", "[ss]\nmax=50\n; end\nsec=30\n\n[other]\n"},
        WriteCase{"AddKeyToEmptySection", "[ss]\n\n[other]\n", "ss", "sec", "30",
                  "[ss]\nsec=30\n\n[other]\n"},
        WriteCase{"AddKeyToLastSectionWithoutNewline", "[ss]\nmax=50", "ss", "sec", "30",
                  "[ss]\nmax=50\nsec=30\n"},
        WriteCase{"AddKeyUsesCrLf", "[ss]\r\nmax=50\r\n\r\n[other]\r\n", "ss", "sec", "30",
                  "[ss]\r\nmax=50\r\nsec=30\r\n\r\n[other]\r\n"},
        WriteCase{"AddKeyToFirstDuplicateSection", "[ss]\nmax=50\n[ss]\nsec=1\n", "ss", "sec", "30",
                  "[ss]\nmax=50\nsec=30\n[ss]\nsec=1\n"},
        WriteCase{"AddKeyIgnoresKeyBeforeSections", "sec=1\n[ss]\n", "ss", "sec", "30",
                  "sec=1\n[ss]\nsec=30\n"},
        WriteCase{"AddSection", "[other]\nx=1\n", "ss", "max", "7", "[other]\nx=1\n[ss]\nmax=7\n"},
        WriteCase{"AddSectionAfterLastLineWithoutNewline", "[other]\nx=1", "ss", "max", "7",
                  "[other]\nx=1\n[ss]\nmax=7\n"},
        WriteCase{"AddSectionUsesMostlyCrLf", "[other]\r\nx=1\r\ny=2\n", "ss", "max", "7",
                  "[other]\r\nx=1\r\ny=2\n[ss]\r\nmax=7\r\n"},
        WriteCase{"AddSectionUsesMostlyLf", "[other]\nx=1\r\ny=2\n", "ss", "max", "7",
                  "[other]\nx=1\r\ny=2\n[ss]\nmax=7\n"},
        WriteCase{"AddSectionToEmptyFile", "", "ss", "max", "7", "[ss]\nmax=7\n"},
        WriteCase{"AddSectionAfterBom", "\xEF\xBB\xBF", "ss", "max", "7",
                  "\xEF\xBB\xBF[ss]\nmax=7\n"},
        WriteCase{"CallerNamesTrimmed", "[ss]\nmax=50\n", " ss ", "\tmax ", "7", "[ss]\nmax=7\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProfileTest, CreatesMissingFileWith0644WhateverTheUmask) {
  const std::string file = dir_.file("zelo.ini");
  // Under umask 077, a file made at the default mode would come out 0600; expecting 0644 shows
  // that the write sets the mode itself.
  const mode_t old_mask = ::umask(077);
  const BOOL written = WritePrivateProfileStringA("ss", "max", "7", file.c_str());
  ::umask(old_mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(dir_.read("zelo.ini"), "[ss]\nmax=7\n");
  EXPECT_EQ(permissions_of(file), 0644u);
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 0, file.c_str()), 7u);
}

TEST_F(ProfileTest, KeepsPermissionsOfExistingFile) {
  // Each mode is set on a freshly written file, and changing max must keep it.
  for (const mode_t mode : {0600u, 0640u, 0755u}) {
    const std::string file = dir_.write("zelo.ini", "[ss]\nmax=1\n");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("ss", "max", "2", file.c_str()));
    EXPECT_EQ(permissions_of(file), mode) << std::oct << mode;
  }
}

TEST_F(ProfileTest, SuccessiveWritesReadBack) {
  // The file does not exist yet, so the first write creates it.
  const std::string file = dir_.file("zelo.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "max", "50", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "mp3", "a b.mp3", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("view", "windowed", "1", file.c_str()));
  // SS and MAX match the existing [ss] and max, so the value changes in place instead of adding a
  // section.
  ASSERT_TRUE(WritePrivateProfileStringA("SS", "MAX", "-3", file.c_str()));
  EXPECT_EQ(dir_.read("zelo.ini"), "[ss]\nmax=-3\nmp3=a b.mp3\n[view]\nwindowed=1\n");
  // -3 written as text reads back as the integer 4294967293.
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 0, file.c_str()), 4294967293u);
  EXPECT_EQ(read_string("ss", "mp3", file), "a b.mp3");
  EXPECT_EQ(GetPrivateProfileIntA("view", "windowed", 0, file.c_str()), 1u);
}

// Lone CR line ends: a write keeps them, ends its own lines in CR LF (which a LF after them
// cannot merge with), and every other key reads as before, a value cut short by a CR included.
TEST_F(ProfileTest, AWriteKeepsEveryOtherKeysValue) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* other_section;
    const char* other_key;
    const char* after;
  } cases[] = {
      {"[]\nx=\r", "New Section", "sec", "", "x", "[]\nx=\r[New Section]\nsec=7\n"},
      {"[ss]\nx=1\r", "ss", "sec", "ss", "x", "[ss]\nx=1\rsec=7\n"},
      {"[ss]\r\nx=1\r", "other", "sec", "ss", "x", "[ss]\r\nx=1\r[other]\r\nsec=7\r\n"},
      {"[ss]\rmax=50\rsec=30\r", "ss", "max", "ss", "sec", "[ss]\rmax=7\rsec=30\r"},
      {"[ss]\rmax=50\r", "ss", "sec", "ss", "max", "[ss]\rmax=50\rsec=7\r\n"},
      {"[ss]\ra\rb\rmax=1\n\n[x]\rk=2\r", "ss", "sec", "x", "k",
       "[ss]\ra\rb\rmax=1\nsec=7\r\n\n[x]\rk=2\r"},
      {"[ss]\nmp3=a\rb\nmax=5\n", "ss", "max", "ss", "mp3", "[ss]\nmp3=a\rb\nmax=7\n"},
      {"[ss]\nmp3=a\rb\nmax=5\n", "ss", "mp3", "ss", "max", "[ss]\nmp3=7\rb\nmax=5\n"},
  };
  for (const Case& c : cases) {
    const std::string file = dir_.write("zelo.ini", c.before);
    // The other key is read before the write, so its expected value is whatever the reader made of
    // it, including a value cut short at a CR.
    const std::string other_before = read_string(c.other_section, c.other_key, file);
    // The expected bytes are streamed on failure, since they identify the case.
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, "7", file.c_str())) << c.after;
    EXPECT_EQ(read_string(c.section, c.key, file), "7") << c.after;
    EXPECT_EQ(read_string(c.other_section, c.other_key, file), other_before) << c.after;
    EXPECT_EQ(dir_.read("zelo.ini"), c.after);
  }
}

struct RejectCase {
  const char* name;
  const char* section;
  const char* key;
  const char* value;
};
void PrintTo(const RejectCase& c, std::ostream* os) { print_case_name(c, os); }

class RejectTest : public ::testing::TestWithParam<RejectCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(RejectTest, LeavesFileUntouched) {
  const RejectCase& c = GetParam();
  // One CR LF line, several LF lines and no final newline, so any rewrite of the file would change
  // these bytes.
  const std::string original = "; keep\r\n[ss]\nmax=50\n\n[other]\nx=1";
  const std::string file = dir_.write("zelo.ini", original);
  EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()));
  EXPECT_EQ(dir_.read("zelo.ini"), original);
  // A rejected write must not leave a temporary file behind either.
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"zelo.ini"});
}

// Each case is something the line format cannot hold. A line break in a value, as in LfInValue,
// would put a section header on a line of its own, and = in a key would move where the value
// starts.
INSTANTIATE_TEST_SUITE_P(Profile, RejectTest,
                         ::testing::Values(RejectCase{"NullSection", nullptr, "max", "7"},
                                           RejectCase{"NullKey", "ss", nullptr, "7"},
                                           RejectCase{"NullValue", "ss", "max", nullptr},
                                           RejectCase{"EmptySection", "", "max", "7"},
                                           RejectCase{"BlankSection", " \t", "max", "7"},
                                           RejectCase{"EmptyKey", "ss", "", "7"},
                                           RejectCase{"BlankKey", "ss", "  ", "7"},
                                           RejectCase{"BracketInSection", "s]s", "max", "7"},
                                           RejectCase{"EqualsInKey", "ss", "m=x", "7"},
                                           RejectCase{"KeyLooksLikeComment", "ss", ";max", "7"},
                                           RejectCase{"KeyLooksLikeSection", "ss", "[max", "7]"},
                                           RejectCase{"LfInSection", "s\ns", "max", "7"},
                                           RejectCase{"CrInSection", "s\rs", "max", "7"},
                                           RejectCase{"LfInKey", "ss", "m\nax", "7"},
                                           RejectCase{"CrInKey", "ss", "m\rax", "7"},
                                           RejectCase{"LfInValue", "ss", "max", "7\n[evil]"},
                                           RejectCase{"CrInValue", "ss", "max", "7\r"},
                                           RejectCase{"CrLfInValue", "ss", "max", "7\r\nx=1"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ProfileTest, RejectsNullFileName) {
  // With no file name there is nothing to write to, and the call returns false.
  EXPECT_FALSE(WritePrivateProfileStringA("ss", "max", "7", nullptr));
}

TEST_F(ProfileTest, FailsWhereTheFileCannotBeWritten) {
  fs::create_directory(dir_.path() / "folder");
  const std::string targets[] = {
      dir_.file("no_such_dir/zelo.ini"),  // nowhere to put the temporary file
      dir_.file("folder"),                // exists but cannot be read as a file
  };
  for (const std::string& target : targets) {
    EXPECT_FALSE(WritePrivateProfileStringA("ss", "max", "7", target.c_str())) << target;
  }
  // Neither failure may touch the folder standing where the file would be, or leave a temporary
  // file in the test directory.
  EXPECT_TRUE(fs::is_directory(dir_.path() / "folder"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "folder"));
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"folder"});
}

// Windows will not write a read-only file for anyone; neither do we, root included.
TEST_F(ProfileTest, AReadOnlyFileIsNeverReplaced) {
  const std::string original = "[ss]\nmax=50\n";
  const std::string file = dir_.write("zelo.ini", original);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Even a changed value is refused while the file is 0444.
  EXPECT_FALSE(WritePrivateProfileStringA("ss", "max", "7", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("ss", "max", "50", file.c_str()));  // nothing to change
  EXPECT_EQ(dir_.read("zelo.ini"), original);
  // The mode stays 0444, so the file was neither replaced nor made writable.
  EXPECT_EQ(permissions_of(file), 0444u);
  EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"zelo.ini"});
}

// Several keys land in one replacement, or none of them does.
TEST_F(ProfileTest, SeveralValuesAreWrittenTogetherOrNotAtAll) {
  // CR LF throughout, so the added sec line must use CR LF too.
  const std::string original = "; kept\r\n[ss]\r\nmax=50\r\n";
  struct Case {
    const char* what;
    std::vector<ProfileValue> values;
    mode_t mode;
    bool written;
    const char* expected;  // when written
  } const cases[] = {
      {"two keys", {{"max", "7"}, {"sec", "12"}}, 0644, true,
       "; kept\r\n[ss]\r\nmax=7\r\nsec=12\r\n"},
      {"a key that would break the line format", {{"max", "7"}, {"a=b", "1"}}, 0644, false, ""},
      {"a value with a line break", {{"max", "7\n[x]"}}, 0644, false, ""},
      {"a read-only file, even unchanged", {{"max", "50"}}, 0444, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.write("zelo.ini", original);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    // One bad key or value refuses the whole set, so even the valid max=7 in the same call is not
    // written.
    EXPECT_EQ(write_private_profile_values("ss", c.values, file.c_str()), c.written);
    EXPECT_EQ(dir_.read("zelo.ini"), c.written ? c.expected : original);
    // The mode is checked in every case, the read-only one included.
    EXPECT_EQ(permissions_of(file), c.mode);
    EXPECT_EQ(entries(dir_.path()), std::set<std::string>{"zelo.ini"});
    ::chmod(file.c_str(), 0644);
  }
}

TEST_F(ProfileTest, WritesThroughSymlinkToItsTarget) {
  fs::create_directory(dir_.path() / "real");
  dir_.write("real/zelo.ini", "[ss]\nmax=50\n");
  fs::create_symlink("real/zelo.ini", dir_.path() / "zelo.ini");
  // The write goes through the link: the link stays a link, real/zelo.ini gets the new bytes, and
  // neither directory gains a file.
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "max", "7", dir_.file("zelo.ini").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "zelo.ini"));
  EXPECT_EQ(dir_.read("real/zelo.ini"), "[ss]\nmax=7\n");
  EXPECT_EQ(entries(dir_.path()), (std::set<std::string>{"real", "zelo.ini"}));
  EXPECT_EQ(entries(dir_.path() / "real"), std::set<std::string>{"zelo.ini"});
}

TEST_F(ProfileTest, WritingCurrentValueKeepsTheSameFile) {
  const std::string file = dir_.write("zelo.ini", "[ss]\nmax=7\n");
  // The inode tells a replaced file apart from the same one.
  const auto inode_of = [&] {
    struct stat st;
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  const ino_t before = inode_of();
  // Names that differ only in case find the existing key, which already holds this value, so the
  // inode must not change.
  ASSERT_TRUE(WritePrivateProfileStringA("SS", "Max", "7", file.c_str()));
  EXPECT_EQ(inode_of(), before);
  EXPECT_EQ(dir_.read("zelo.ini"), "[ss]\nmax=7\n");
}

TEST_F(ProfileTest, ReplacesFileInsteadOfRewritingIt) {
  // A second name for the old file keeps the old bytes: the write never truncated it in place.
  const std::string file = dir_.write("zelo.ini", "[ss]\nmax=50\n");
  // The hard link is made before the write, so it keeps the old inode reachable under another
  // name.
  fs::create_hard_link(file, dir_.path() / "old.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "max", "7", file.c_str()));
  EXPECT_EQ(dir_.read("old.ini"), "[ss]\nmax=50\n");
  EXPECT_EQ(dir_.read("zelo.ini"), "[ss]\nmax=7\n");
}

// ---- A program's profile mapped to a user's ----

class MappedProfileTest : public ::testing::Test {
 protected:
  // Lays out a program folder and a config/zelo folder, writes the program's profile, then maps
  // reads and writes of that file to the user's file in config/zelo.
  void SetUp() override {
    fs::create_directory(dir_.path() / "program");
    fs::create_directories(dir_.path() / "config/zelo");
    dir_.write("program/zelo.ini", program_text);
    map_private_profile(program_.c_str(), user_.c_str());
  }
  // Passing nullptr ends the mapping, so it does not outlast the test.
  void TearDown() override { map_private_profile(program_.c_str(), nullptr); }

  // CR LF throughout; every byte of it must survive the writes made while the mapping holds.
  static constexpr const char* program_text = "[ss]\r\nmax=20\r\nsec=40\r\n[mob]\r\nbody_x=1\r\n";
  test::TempDir dir_;
  // These call dir_, so they must stay declared after it, because members are initialised in
  // declaration order.
  const std::string program_ = dir_.file("program/zelo.ini");
  const std::string user_ = dir_.file("config/zelo/zelo.ini");
};

TEST_F(MappedProfileTest, EachKeyComesFromTheUserThenTheProgramThenTheDefault) {
  struct Case {
    const char* what;
    // Builds the user's file, or something in its place, before the reads.
    std::function<void()> make_user_file;
    UINT max;
    const char* max_from;  // "user", "program"
    UINT eye_sec;
    const char* eye_sec_from;  // "user", "" for the default
  } cases[] = {
      {"the user's file sets max and an empty eye_sec",
       [&] { dir_.write("config/zelo/zelo.ini", "[SS]\nMAX = 7\neye_sec=\n"); }, 7, "user", 100,
       "user"},
      {"no user's file", [] {}, 20, "program", 100, ""},
      {"the user's file is a directory",
       [&] { fs::create_directory(user_); }, 20, "program", 100, ""},
      {"the user's file is random bytes",
       [&] { dir_.write("config/zelo/zelo.ini", std::string("\x01\xff[ss\0max=7\x80", 12)); },
       20, "program", 100, ""},
      {"the user's file is a pipe", [&] { ASSERT_EQ(::mkfifo(user_.c_str(), 0644), 0); }, 20,
       "program", 100, ""},
      {"the user's file links to one elsewhere",
       [&] {
         dir_.write("elsewhere.ini", "[ss]\nmax=9\neye_sec=5\n");
         fs::create_symlink(dir_.path() / "elsewhere.ini", user_);
       },
       9, "user", 5, "user"},
      {"the user's file links nowhere",
       [&] { fs::create_symlink(dir_.path() / "nowhere.ini", user_); }, 20, "program", 100, ""},
  };
  // Turns the source names in the table into paths; any other name, as for a default, gives the
  // empty string.
  const auto file_of = [&](const char* who) -> std::string {
    return who == std::string("user") ? user_ : who == std::string("program") ? program_ : "";
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Clears whatever the last case left at the user's path; the error_code keeps an absent file
    // from throwing.
    fs::remove(user_, ignored);
    c.make_user_file();
    // Every read names the program's file, and the mapping answers from the user's file first.
    EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 50, program_.c_str()), c.max) << c.what;
    EXPECT_EQ(private_profile_source("ss", "max", program_.c_str()), file_of(c.max_from))
        << c.what;
    // No user file in these cases has sec, so it comes from the program's file every time.
    EXPECT_EQ(GetPrivateProfileIntA("ss", "sec", 30, program_.c_str()), 40u) << c.what;
    EXPECT_EQ(private_profile_source("ss", "sec", program_.c_str()), program_) << c.what;
    // In the first case, eye_sec= is empty in the user's file: the integer read gives the default
    // 100, yet its source is still the user's file.
    EXPECT_EQ(GetPrivateProfileIntA("ss", "eye_sec", 100, program_.c_str()), c.eye_sec)
        << c.what;
    EXPECT_EQ(private_profile_source("ss", "eye_sec", program_.c_str()), file_of(c.eye_sec_from))
        << c.what;
    // A key found only in the program's file, read as a string, is found whatever stands at the
    // user's path.
    EXPECT_EQ(read_string("mob", "body_x", program_), "1") << c.what;
  }
}

TEST_F(MappedProfileTest, WritesGoToTheUsersFileAndTheProgramsKeepsEveryByte) {
  // Named another way, the program's file is still the mapped one.
  const std::string same_program = dir_.file("program/../program/./zelo.ini");
  EXPECT_EQ(private_profile_write_path(same_program.c_str()), user_);
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "max", "7", same_program.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("mob", "body_x", "2", program_.c_str()));
  // The user's file did not exist, so the two writes build it in the order made, with LF ends,
  // while the program's file keeps its CR LF bytes.
  EXPECT_EQ(dir_.read("config/zelo/zelo.ini"), "[ss]\nmax=7\n[mob]\nbody_x=2\n");
  EXPECT_EQ(dir_.read("program/zelo.ini"), program_text);
  // Reads merge the two files: max from the user's file, sec from the program's.
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 0, program_.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("ss", "sec", 0, program_.c_str()), 40u);

  // The profile functions make no folders: a missing one fails the write and is not made.
  fs::remove_all(dir_.path() / "config");
  EXPECT_FALSE(WritePrivateProfileStringA("ss", "max", "8", program_.c_str()));
  EXPECT_FALSE(fs::exists(dir_.path() / "config"));
  // The failed write does not fall back to the program's file.
  EXPECT_EQ(dir_.read("program/zelo.ini"), program_text);
}

TEST_F(MappedProfileTest, AnEmptyUserFileNameEndsTheMapping) {
  dir_.write("config/zelo/zelo.ini", "[ss]\nmax=7\n");
  // An empty user name ends the mapping just as nullptr does in TearDown, so max reads 20 from the
  // program's file although the user's file still says 7.
  map_private_profile(program_.c_str(), "");
  EXPECT_EQ(GetPrivateProfileIntA("ss", "max", 0, program_.c_str()), 20u);
  EXPECT_EQ(private_profile_write_path(program_.c_str()), program_);
  // A key found nowhere has the empty string as its source.
  EXPECT_EQ(private_profile_source("ss", "rand", program_.c_str()), "");
}

}  // namespace
}  // namespace zelo
