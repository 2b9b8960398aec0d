/*
 * Drives the numbered-file services with real files in a scratch folder and checks them from both
 * sides: the raw bytes they leave on disk, and the values they give back. A test opens a file
 * number on the shared machine, writes or reads fields, and closes the number before it looks at
 * the bytes, since text may wait in memory and the end mark is written at closing. Reading rules
 * are a table of small inputs run through one parameterised test. Wrong use is checked by the
 * message of the fatal stop, and a full disk by a child process with a file size limit.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "services/error.h"
#include "services/files.h"
#include "support/services_machine_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using services_test::fatal_message;

// One byte, 0x1A, kept as a std::string so that it can be joined to literals with +. It closes the
// text of a file: reading stops there, and whatever follows it is not data.
const std::string end_mark(1, '\x1a');

class FilesTest : public services_test::FolderMachineTest {
 protected:
  // Several tests end with a number still open, most often after reading. Closing here happens
  // while the machine and the folder still exist, because fixture members are destroyed only after
  // TearDown.
  void TearDown() override { services::close_all_files(m); }
  // Puts the bytes on disk without going through the services, so a test can start from content
  // they would not write themselves, such as zero bytes or text with no end mark.
  void put(const std::string& name, const std::string& bytes) {
    test_support::write_file(scratch_.path() / name, bytes);
  }
  std::string got(const std::string& name) { return test_support::read_file(scratch_.path() / name); }
  // Directory iteration has no defined order, so the names are sorted to make the result
  // comparable with a fixed list.
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(scratch_.path())) {
      result.push_back(entry.path().filename().string());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

 private:
};

// A number takes a sign place in front and a space behind: 99 becomes " 99 " and -3 becomes "-3 ".
// Nothing is put between items, so the commas here are texts the caller passes, and 2.5 followed
// by "x" gives " 2.5 x". The last argument decides the line end: with false, the end mark follows
// the x directly.
TEST_F(FilesTest, WrittenFieldsHaveTheScreensNumberFormAndOneEndMark) {
  services::open_output(m, 1, "ZARIZ18.DAT");
  services::write_fields(m, 1, {"ENDOFSCORE", ",", 99}, true);
  services::write_fields(m, 1, {"JOHN", ",", -3}, true);
  services::write_fields(m, 1, {"\"  SPACED  \"", ",", 2.5f, "x"}, false);
  services::close_file(m, 1);
  EXPECT_EQ(got("ZARIZ18.DAT"), "ENDOFSCORE, 99 \r\nJOHN,-3 \r\n\"  SPACED  \", 2.5 x" + end_mark);
}

// The quotes are part of the written text, and they are what keeps the spaces around KEPT; the
// bare PADDED loses its own on reading. A single read collects five fields from two lines. 1234567
// is below 2^24, so a float holds it exactly and the comparison can be for equality.
TEST_F(FilesTest, WhatIsWrittenReadsBackFieldForField) {
  services::open_output(m, 1, "BOARD.DAT");
  services::write_fields(m, 1, {"  PADDED  ", ",", 12}, true);
  services::write_fields(m, 1, {"\"  KEPT  \"", ",", -7, ",", 1234567}, true);
  services::close_file(m, 1);

  services::open_input(m, 1, "BOARD.DAT");
  std::string padded;
  services::TextField kept;
  float a = 0, b = 0, c = 0;
  services::read_fields(m, 1, {&padded, &a, &kept, &b, &c});
  EXPECT_EQ(padded, "PADDED");
  EXPECT_EQ(a, 12);
  EXPECT_EQ(kept.text, "  KEPT  ");
  EXPECT_TRUE(kept.quoted);
  EXPECT_EQ(b, -7);
  EXPECT_EQ(c, 1234567);
  EXPECT_TRUE(services::at_end(m, 1));
  EXPECT_EQ(fatal_message([&] { services::read_fields(m, 1, {&a}); }), "Input past end");
}

// One read_fields call per entry of `reads`: 't' a text, 'q' a text with its quote flag
// ("q:" before the text when it was quoted), 'n' a number.
struct FieldCase {
  // Becomes the last part of the test's name through the lambda at the instantiation, so it must
  // be unique in the table and made of letters and digits, as GoogleTest requires.
  const char* name;
  std::string bytes;
  // Needs one letter for each entry of `expected`, in the same order, because the two lists are
  // compared whole.
  std::string reads;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it reports a parameter;
// otherwise it would fall back to a dump of the object's bytes.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would add that base a second time.
class FieldReadTest : public FilesTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldReadTest, ReadsTheFields) {
  const auto& c = GetParam();
  put("FIELDS.DAT", c.bytes);
  services::open_input(m, 1, "FIELDS.DAT");
  std::vector<std::string> values;
  for (const char kind : c.reads) {
    if (kind == 'n') {
      // Starts at a value the table does not expect, as "unread" does for texts below, so a read
      // that leaves its target untouched cannot pass for one that gives 0 or an empty text.
      float number = -1;
      services::read_fields(m, 1, {&number});
      values.push_back(std::to_string(static_cast<long>(number)));
    } else if (kind == 'q') {
      services::TextField field;
      services::read_fields(m, 1, {&field});
      values.push_back((field.quoted ? "q:" : "") + field.text);
    } else {
      std::string text = "unread";
      services::read_fields(m, 1, {&text});
      values.push_back(text);
    }
  }
  EXPECT_EQ(values, c.expected);
}

// Is 45 longer than the 255 characters one text field can hold. The cut ends the field but loses
// nothing: the next read starts at character 256 and returns the other 45. In the quoted case that
// remainder is read as bare text, so the closing quote stays on it as an ordinary character.
const std::string long_run(300, 'A');

// Some literals are split on purpose. "\0" followed directly by 7 would be read as the octal
// escape \07, and "\x1a" followed by CD would take both letters as hex digits. The zero-byte case
// also passes its length, 7, since a plain C string would end at the first zero. The case of
// exactly 255 characters shows that the comma after a full field is still consumed; left behind,
// it would make the next field empty instead of B.
INSTANTIATE_TEST_SUITE_P(
    Rules, FieldReadTest,
    ::testing::Values(
        FieldCase{"BareTextIsTrimmed", "  NAME  ,X\r\n", "tt", {"NAME", "X"}},
        FieldCase{"QuotedTextKeepsCommasAndSpaces", "\"A, B \" , C\r\n", "qq", {"q:A, B ", "C"}},
        FieldCase{"QuotedTextSpansLineEnds", "\"A\r\nB\"\r\nC", "qt", {"q:A\r\nB", "C"}},
        FieldCase{"AfterTheQuoteOtherTextStartsTheNextField", "\"AB\"CD\r\n", "qq", {"q:AB", "CD"}},
        FieldCase{"AQuoteInsideBareTextIsText", "A\"B\"C,D", "qt", {"A\"B\"C", "D"}},
        FieldCase{"UnclosedQuoteEndsWithTheText", "\"OPEN", "q", {"q:OPEN"}},
        FieldCase{"NumbersEndAtSpacesCommasAndLineEnds", "12 34,56\r\n7", "nnnn", {"12", "34", "56", "7"}},
        FieldCase{"ASpaceThenACommaEndOneNumber", "12   , 34", "nn", {"12", "34"}},
        FieldCase{"ANumberLeavesOtherTextAfterItsSpace", "5 X", "nt", {"5", "X"}},
        FieldCase{"TheScoreLine", "ENDOFSCORE, 99 \r\nNEXT", "tnt", {"ENDOFSCORE", "99", "NEXT"}},
        FieldCase{"ALineEndFirstGivesAnEmptyText", "\r\nA", "tt", {"", "A"}},
        FieldCase{"ALineEndFirstGivesZero", "  \r\n5", "nn", {"0", "5"}},
        FieldCase{"ALineEndTakesItsLineFeed", "A\r\nB", "tt", {"A", "B"}},
        FieldCase{"ByteZeroIsIgnored",
                  std::string("A\0B,\0\0"
                              "7",
                              7),
                  "tn",
                  {"AB", "7"}},
        FieldCase{"EndMarkEndsTheText",
                  "AB\x1a"
                  "CD,EF",
                  "t",
                  {"AB"}},
        FieldCase{"TrailingSpacesGiveAnEmptyLastField", "A,   ", "tt", {"A", ""}},
        FieldCase{"BareTextIsCutAt255", long_run + ",B", "ttt", {std::string(255, 'A'), std::string(45, 'A'), "B"}},
        FieldCase{"QuotedTextIsCutAt255",
                  "\"" + long_run + "\"",
                  "qq",
                  {"q:" + std::string(255, 'A'), std::string(45, 'A') + "\""}},
        FieldCase{"A255CharacterFieldTakesItsComma", std::string(255, 'A') + ",B", "tt", {std::string(255, 'A'), "B"}}),
    [](const ::testing::TestParamInfo<FieldCase>& param) { return std::string(param.param.name); });

// A line end separates fields just as a comma does, so three numbers come from three lines. The
// second call goes on in the middle of the third line and gets 4: a read does not drop the rest of
// the line it stopped in.
TEST_F(FilesTest, OneReadMayTakeSeveralLines) {
  put("HOLE1.DAT", "1\r\n2\r\n3,4\r\n");
  services::open_input(m, 1, "HOLE1.DAT");
  float a = 0, b = 0, c = 0, d = 0;
  services::read_fields(m, 1, {&a, &b, &c});
  services::read_fields(m, 1, {&d});
  EXPECT_EQ(std::vector<float>({a, b, c, d}), std::vector<float>({1, 2, 3, 4}));
  EXPECT_TRUE(services::at_end(m, 1));
}

// Reading X takes its line end too, which leaves one bare line end before the mark. That still
// counts as a field, an empty one, so the end is not reached until it has been read. The second
// look would differ from the first if looking consumed anything.
TEST_F(FilesTest, AtEndLooksWithoutConsuming) {
  put("HOLE1.DAT", "X\r\n\r\n" + end_mark + "JUNK");
  services::open_input(m, 1, "HOLE1.DAT");
  std::string text;
  services::read_fields(m, 1, {&text});
  EXPECT_FALSE(services::at_end(m, 1));  // only a line end is left
  EXPECT_FALSE(services::at_end(m, 1));
  services::read_fields(m, 1, {&text});
  EXPECT_EQ(text, "");
  EXPECT_TRUE(services::at_end(m, 1));
  EXPECT_EQ(fatal_message([&] { services::read_fields(m, 1, {&text}); }), "Input past end");
}

// Three ways to hold no text: no bytes, only the end mark, and only zero bytes. As zero bytes are
// ignored in reading, the end test has to look past them as well. Closing inside the loop frees
// number 1 for the next round.
TEST_F(FilesTest, AnEmptyFileHasNoFieldToRead) {
  for (const std::string& bytes : {std::string(), end_mark, std::string(2, '\0')}) {
    put("EMPTY.DAT", bytes);
    services::open_input(m, 1, "EMPTY.DAT");
    EXPECT_TRUE(services::at_end(m, 1));
    std::string text;
    EXPECT_EQ(fatal_message([&] { services::read_fields(m, 1, {&text}); }), "Input past end");
    services::close_file(m, 1);
  }
}

TEST_F(FilesTest, AppendingReplacesTheEndMarkOfTheLastRecord) {
  // The sizes fit records of 128 bytes. In the first case 3 + 1 + 124 bytes fill exactly one
  // record, and the mark and its padding are both replaced. 202 bytes put the mark at offset 1,
  // outside the last record, which starts at 128, so it stays. With 133 bytes the mark at offset
  // 130 lies inside the last record, and the text is cut there, "zz" included.
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"end mark then record padding", "A\r\n" + end_mark + std::string(124, '\0'), "A\r\nB\r\n" + end_mark},
      {"end mark at the end", "A\r\n" + end_mark, "A\r\nB\r\n" + end_mark},
      {"no end mark", "A\r\n", "A\r\nB\r\n" + end_mark},
      // An end mark in an earlier record is not looked for: the text goes after the last one.
      {"end mark only in an earlier record", "A" + end_mark + std::string(200, 'x'),
       "A" + end_mark + std::string(200, 'x') + "B\r\n" + end_mark},
      {"end mark in the last of two records", std::string(130, 'x') + end_mark + "zz",
       std::string(130, 'x') + "B\r\n" + end_mark},
      {"empty file", "", "B\r\n" + end_mark},
  };
  for (const auto& c : cases) {
    put("ZARIZ18.DAT", c.before);
    services::open_append(m, 1, "ZARIZ18.DAT");
    services::write_fields(m, 1, {"B"}, true);
    services::close_file(m, 1);
    EXPECT_EQ(got("ZARIZ18.DAT"), c.after) << c.name;
  }

  // Appending to a name that does not exist creates the file.
  services::open_append(m, 1, "NEW.DAT");
  services::write_fields(m, 1, {"C"}, true);
  services::close_file(m, 1);
  EXPECT_EQ(got("NEW.DAT"), "C\r\n" + end_mark);
}

TEST_F(FilesTest, OpeningForOutputDiscardsTheOldText) {
  put("ZARIZ18.DAT", "OLD\r\nTEXT\r\n" + end_mark);
  services::open_output(m, 1, "ZARIZ18.DAT");
  services::close_file(m, 1);
  EXPECT_EQ(got("ZARIZ18.DAT"), end_mark);
}

TEST_F(FilesTest, NamesAreMatchedWithoutRegardToCase) {
  put("hole1.dat", "7\r\n");
  EXPECT_TRUE(services::file_exists(m, "HOLE1.DAT"));
  EXPECT_FALSE(services::file_exists(m, "HOLE2.DAT"));
  services::open_input(m, 1, "HOLE1.DAT");
  float n = 0;
  services::read_fields(m, 1, {&n});
  EXPECT_EQ(n, 7);
  services::close_file(m, 1);

  services::open_output(m, 1, "Hole1.Dat");  // the existing file, not a second one
  services::close_file(m, 1);
  services::open_output(m, 1, "NEW.DAT");  // a new file keeps the name as given
  services::close_file(m, 1);
  // Byte order puts capital letters before small ones, so NEW.DAT comes first. A third entry would
  // mean that Hole1.Dat had been created next to the file it should have matched.
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.DAT", "hole1.dat"}));
  EXPECT_EQ(got("hole1.dat"), end_mark);
}

// A file opened for output and one opened for appending both get their mark from the single call.
// Closing number 1 again must not write another, which would show as an extra byte in A.DAT.
TEST_F(FilesTest, ClosingAllWritesEveryEndMark) {
  services::open_output(m, 1, "A.DAT");
  services::open_append(m, 2, "B.DAT");
  services::write_fields(m, 1, {"1"}, false);
  services::write_fields(m, 2, {"2"}, false);
  services::close_all_files(m);
  EXPECT_EQ(got("A.DAT"), "1" + end_mark);
  EXPECT_EQ(got("B.DAT"), "2" + end_mark);
  services::close_file(m, 1);  // not open any more: nothing happens
  EXPECT_EQ(got("A.DAT"), "1" + end_mark);
}

TEST_F(FilesTest, MisusesStopTheProgramWithTheirMessages) {
  put("IN.DAT", "1\r\n");
  fs::create_directory(scratch_.path() / "FOLDER");
  services::open_input(m, 1, "IN.DAT");
  services::open_output(m, 2, "OUT.DAT");
  float n = 0;
  // The cases share one state: number 1 reads IN.DAT, number 2 writes OUT.DAT, and 3 is free. Each
  // open on 3 has to fail for that to stay true; one that succeeded would change the outcome of
  // "number not open" and of the later opens. Number 4 is the first one beyond the allowed range.
  const struct {
    const char* what;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"missing input", [&] { services::open_input(m, 3, "NONE.DAT"); }, "File not found"},
      {"number in use", [&] { services::open_input(m, 1, "IN.DAT"); }, "File already open"},
      {"name open for writing", [&] { services::open_input(m, 3, "OUT.DAT"); }, "File already open"},
      {"writing a name open for input", [&] { services::open_output(m, 3, "IN.DAT"); }, "File already open"},
      {"reading an output file", [&] { services::read_fields(m, 2, {&n}); }, "Bad file mode"},
      {"end test of an output file", [&] { services::at_end(m, 2); }, "Bad file mode"},
      {"writing an input file", [&] { services::write_fields(m, 1, {"X"}, true); }, "Bad file mode"},
      {"number not open", [&] { services::read_fields(m, 3, {&n}); }, "Bad file number"},
      {"number out of range", [&] { services::open_input(m, 4, "IN.DAT"); }, "Bad file number"},
      {"a path", [&] { services::open_output(m, 3, "../OUT.DAT"); }, "Bad file name"},
      {"a DOS path", [&] { services::open_output(m, 3, "A\\B.DAT"); }, "Bad file name"},
      {"no name", [&] { services::open_output(m, 3, ""); }, "Bad file name"},
      {"a folder", [&] { services::open_output(m, 3, "FOLDER"); }, "Path/File access error"},
  };
  for (const auto& c : cases) EXPECT_EQ(fatal_message(c.action), c.message) << c.what;
  // A refused open leaves nothing behind, so the folder holds just what the set-up made.
  EXPECT_EQ(names(), (std::vector<std::string>{"FOLDER", "IN.DAT", "OUT.DAT"}));
}

TEST_F(FilesTest, AFileSizeLimitReportsDiskFull) {
  // The limit applies to a whole process, and a lowered hard limit cannot be raised again without
  // privilege, so a child takes it and the other tests keep writing freely.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's own limit: writes past 100 bytes fail instead of raising the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A short text waits for the end mark at closing; a long one meets the limit at once.
    const std::string line(600, 'X');
    // Each line is 10 bytes for i up to 9 and 11 after that, so 20 lines come to 210 bytes, well
    // over the limit of 100.
    const bool at_closing = fatal_message([&] {
                              services::open_output(m, 1, "ZARIZ18.DAT");
                              for (int i = 0; i < 20; ++i) services::write_fields(m, 1, {"NAME,", i}, true);
                              services::close_file(m, 1);
                            }) == "Disk full";
    const bool at_writing = fatal_message([&] {
                              services::open_append(m, 1, "LONG.DAT");
                              services::write_fields(m, 1, {line}, true);
                            }) == "Disk full";
    // Leaves without running destructors, exit handlers or the rest of the test run, all of which
    // belong to the parent. The two results travel in the exit status, because a failed
    // expectation in the child would not be counted by the parent.
    _exit(at_closing && at_writing ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // What fitted under the limit was written before the failure: the first 100 bytes are on disk.
  EXPECT_EQ(got("ZARIZ18.DAT").size(), 100U);
}

}  // namespace
