/*
 * Checks number conversion and rounding, the random generator, the clock text, pauses and the
 * cutting of text. The conversions are plain functions called without a machine, while random
 * numbers, clock and pauses work on the state of a machine and its host. Calls that must stop the
 * program go through fatal_message, which hands back the message, or an empty text when nothing
 * stopped. The random tests depend on the number and order of draws, since each draw moves the
 * state on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "services/files.h"
#include "services/numbers.h"
#include "services/session.h"
#include "support/services_machine_fixture.h"
#include "support/test_support.h"

namespace {

using services_test::fatal_message;
using services_test::MachineTest;

// The generator's state has 24 bits, and a draw is the state divided by this. Such a quotient fits
// a float exactly, so the tests can compare with EXPECT_EQ.
constexpr double two_to_24 = 16777216.0;

// 2.5 gives 3 and -2.5 gives -3, where rounding halves to even would give 2 and -2.
TEST(RoundToInt, HalvesGoAwayFromZero) {
  const struct {
    double x;
    int expected;
  } cases[] = {
      {0.5, 1},     {1.5, 2},    {2.5, 3},   {-0.5, -1},       {-2.5, -3},         {13.5, 14}, {0.4999, 0},
      {-0.4999, 0}, {2.4999, 2}, {-7.2, -7}, {32767.4, 32767}, {-32768.4, -32768}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(services::round_to_int(c.x), c.expected) << c.x;
}

// The range applies to the rounded value: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
// and stops the program. At the lower end -32768.4 still fits and -32768.5 does not.
TEST(RoundToInt, OutsideSixteenBitsIsOverflow) {
  for (const double x : {32767.5, 40000.0, -32768.5, -1e10}) {
    EXPECT_EQ(fatal_message([x] { services::round_to_int(x); }), "Overflow") << x;
  }
}

// Negative values go down, so -3.2 gives -4 and not -3. The result is not held to sixteen bits, as
// 100000.5 shows.
TEST(FloorValue, IsATrueFloor) {
  const struct {
    double x;
    double expected;
  } cases[] = {{3.7, 3}, {-3.2, -4}, {-0.3, -1}, {-0.5, -1}, {5, 5}, {-5, -5}, {100000.5, 100000}};
  for (const auto& c : cases) EXPECT_EQ(services::floor_value(c.x), c.expected) << c.x;
}

// A value that is not negative gets a blank in place of the sign, and the zero before the point is
// left out. Rounding to seven digits comes before the choice of form: 9999999.5 becomes 1E+07,
// while 9999999 stays fixed. Small numbers stay fixed as long as seven decimals are enough, so
// .0000001 is fixed and 1.2E-07 is not.
TEST(NumberToText, SevenSignificantDigitsFixedOrExponent) {
  const struct {
    double x;
    const char* expected;
  } cases[] = {
      {5, " 5"},
      {-12, "-12"},
      {0, " 0"},
      {-0.0, " 0"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {-0.5, "-.5"},
      {100, " 100"},
      {1.5, " 1.5"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {10000000, " 1E+07"},
      {9999999.5, " 1E+07"},
      {9999999, " 9999999"},
      {12345665, " 1.234567E+07"},  // a true half rounds up, not to even
      {0.0000001, " .0000001"},
      {0.00000012, " 1.2E-07"},
      {0.00000001, " 1E-08"},
      {0.0625, " .0625"},
      {123456.7, " 123456.7"},
      {1.0 / 3.0, " .3333333"},
      {2.0 / 3.0, " .6666667"},
      {static_cast<double>(0.1F), " .1"},
      {1.23456789e20, " 1.234568E+20"},
      {-1e38, "-1E+38"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {123456749, " 1.234567E+08"},
      {123456750, " 1.234568E+08"},
      {120000000, " 1.2E+08"},
      {9007199254740991, " 9.007199E+15"},
      {9007199254740992, " 9.007199E+15"},
      {99999995, " 1E+08"},
  };
  for (const auto& c : cases) EXPECT_EQ(services::number_to_text(c.x), c.expected) << c.x;
}

// Blanks, tabs and line feeds are skipped even between digits, so "1 2" is 12. Reading ends at the
// first character that cannot continue the number, and a text without digits gives 0. D works like
// E, and an exponent without digits counts as none. Very small values become 0: 1E-55 is kept and
// 1E-56 is not.
TEST(TextToNumber, ReadsTheNumberTheTextBeginsWith) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {" 12 ", 12},     {"1E3", 1000},      {"abc", 0},
      {"", 0},          {"Y", 0},           {"3 players", 3},
      {"-", 0},         {"1 2", 12},        {"- 5", -5},
      {"+7", 7},        {".5", 0.5},        {"-.25", -0.25},
      {"1.5.5", 1.5},   {"2d2", 200},       {"2 D +2", 200},
      {"1e-2", 0.01},   {"12%", 12},        {"3#4", 3},
      {"5!", 5},        {"1e", 1},          {"\t1\n2", 12},
      {"007", 7},       {"0.001E41", 1e38}, {"0E99", 0},
      {"1E-55", 1e-55}, {"1E-56", 0},       {"12345678901234567890", 12345678901234567890.0},
      {"3,4", 3},       {"\"5\"", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(services::text_to_number(c.text), c.expected) << c.text;
}

// What counts is the exponent of the value, not the one written: 100E37 is 1E39 and overflows,
// while 0.001E41 in the test above is 1E38 and passes.
TEST(TextToNumber, DecimalExponentAbove38IsOverflow) {
  for (const char* text : {"1E39", "100E37", "-2.5D39", "1000000000000000000000000000000000000000"}) {
    EXPECT_EQ(fatal_message([text] { services::text_to_number(text); }), "Overflow") << text;
  }
}

// Numbers typed at a prompt and numbers read from a file go through one conversion, so both
// stop at the same limit: the largest single-precision value.
class NumberLimitTest : public services_test::FolderMachineTest {
 protected:
  // The number field of a one-line file, as the file reader gives it; the file is closed also
  // when the reading stops the program.
  float read_from_file(const std::string& text) const {
    // The destructor runs on the normal return and on a stop alike, so the next case can write the
    // same file and open number 1 again. It is declared before the file is opened, so a stop in
    // open_input is covered too.
    struct Closer {
      services::Machine& m;
      ~Closer() { services::close_all_files(m); }
    } closer{m};
    test_support::write_file(scratch_.path() / "NUMBER.DAT", text + "\r\n");
    services::open_input(m, 1, "NUMBER.DAT");
    float n = 0;
    services::read_fields(m, 1, {&n});
    return n;
  }
};

// The values close in on the limit of about 3.4028235E38 from both sides: 3.4028236E38 is just
// above it, and the 39-digit integer is the limit itself.
TEST_F(NumberLimitTest, TypedAndReadNumbersOverflowAboveTheLargestSinglePrecisionValue) {
  const double largest = std::numeric_limits<float>::max();
  const struct {
    const char* text;
    bool overflows;
    double value;
  } cases[] = {
      {"9E38", true, 0},
      {"-9E38", true, 0},
      {"3.5E38", true, 0},
      {"3.4028236E38", true, 0},
      {"1E39", true, 0},
      {"3.4E38", false, 3.4e38},
      {"-3.4E38", false, -3.4e38},
      {"3.402823E+38", false, 3.402823e38},  // the largest value as the screen prints it
      {"340282346638528859811704183484516925440", false, largest},
      {"1E38", false, 1e38},
  };
  for (const auto& c : cases) {
    double typed = 0;
    const std::string typed_stop = fatal_message([&] { typed = services::text_to_number(c.text); });
    float read = 0;
    const std::string read_stop = fatal_message([&] { read = read_from_file(c.text); });
    const std::string expected_stop = c.overflows ? "Overflow" : "";
    EXPECT_EQ(typed_stop, expected_stop) << c.text;
    EXPECT_EQ(read_stop, expected_stop) << c.text;
    // After an overflow nothing was assigned, so typed and read still hold their zeros and there
    // is no value to compare.
    if (c.overflows) continue;
    EXPECT_DOUBLE_EQ(typed, c.value) << c.text;
    EXPECT_EQ(read, static_cast<float>(c.value)) << c.text;
  }
}

class RandomTest : public MachineTest {};

// The expected numbers are the states after the first four draws of a new machine, in that order.
TEST_F(RandomTest, StartsFromFiveAndFollowsTheGenerator) {
  const std::vector<double> states = {2814644, 2987687, 9123534, 7451225};
  for (const double s : states) EXPECT_EQ(services::random_unit(m), s / two_to_24);
}

// Seeding a new machine with 0 changes nothing, since the first draw is 2814644 with and without
// it. The same seed after a draw gives another number, so reseeding alone does not restart the
// sequence.
TEST_F(RandomTest, SeedingSetsTheMiddleBitsAndKeepsTheLowByte) {
  services::seed_random(m, 0);
  EXPECT_EQ(services::random_unit(m), 2814644 / two_to_24);

  // The low byte of the state (180 after the first draw) survives a reseed.
  services::seed_random(m, 0);
  EXPECT_EQ(services::random_unit(m), 6712487 / two_to_24);
}

// One step of the seed moves the next state by 4455680: 2814644 + 4455680 = 7270324.
TEST_F(RandomTest, SeedOneAtStart) {
  services::seed_random(m, 1);
  EXPECT_EQ(services::random_unit(m), 7270324 / two_to_24);
}

// The same step downwards wraps around at 24 bits: 2814644 - 4455680 + 16777216 = 15136180.
TEST_F(RandomTest, NegativeSeedIsATwosComplementWord) {
  services::seed_random(m, -1);
  EXPECT_EQ(services::random_unit(m), 15136180 / two_to_24);
}

// The first session draws twice and ends before the second begins. If the state outlived a
// session, the second one would start with the third number of the sequence.
TEST(RandomSession, EverySessionStartsTheGeneratorAgain) {
  platform::HeadlessPlatform first_host;
  float first = 0;
  {
    services::Session session(first_host);
    auto& m = session.machine();
    first = services::random_unit(m);
    services::random_unit(m);
  }
  platform::HeadlessPlatform second_host;
  services::Session session(second_host);
  auto& m = session.machine();
  EXPECT_EQ(services::random_unit(m), first);
}

// Fifty hundredths round up, and the carry runs through minutes and hours. Just before midnight
// the result is 24:00:00 and does not wrap to 00:00:00. The time is fixed when the host is built,
// so each case needs its own.
TEST(ClockText, RoundsToTheNearestSecond) {
  const struct {
    platform::TimeOfDay time;
    const char* expected;
  } cases[] = {
      {{12, 34, 56, 49}, "12:34:56"}, {{12, 34, 59, 50}, "12:35:00"}, {{12, 59, 59, 99}, "13:00:00"},
      {{23, 59, 59, 50}, "24:00:00"}, {{9, 5, 7, 0}, "09:05:07"},     {{0, 0, 0, 50}, "00:00:01"},
  };
  for (const auto& c : cases) {
    platform::HeadlessPlatform host(c.time);
    services::Session session(host);
    auto& m = session.machine();
    EXPECT_EQ(services::clock_text(m), c.expected);
  }
}

class PauseTest : public MachineTest {};

TEST_F(PauseTest, SleepsForItsLength) {
  services::pause_ms(m, 250);
  EXPECT_EQ(host.now(), platform::counts_from_ms(250));
  // A negative length returns at once and does not move the clock.
  services::pause_ms(m, -5);
  EXPECT_EQ(host.now(), platform::counts_from_ms(250));
}

// Positions count from 1. A count beyond the end is cut to what is there, and a start just behind
// the last character gives an empty text.
TEST(TextOperations, CutAndBuild) {
  EXPECT_EQ(services::first_chars("HELLO", 2), "HE");
  EXPECT_EQ(services::first_chars("HELLO", 9), "HELLO");
  EXPECT_EQ(services::first_chars("HELLO", 0), "");
  EXPECT_EQ(services::last_chars("HELLO", 3), "LLO");
  EXPECT_EQ(services::last_chars("HELLO", 9), "HELLO");
  EXPECT_EQ(services::last_chars("HELLO", 0), "");
  EXPECT_EQ(services::chars_from(" 12", 2), "12");
  EXPECT_EQ(services::chars_from("HELLO", 2, 3), "ELL");
  EXPECT_EQ(services::chars_from("HELLO", 4, 9), "LO");
  EXPECT_EQ(services::chars_from("HELLO", 6), "");
  EXPECT_EQ(services::chars_from("HELLO", 2, 0), "");
  EXPECT_EQ(services::code_of("A"), 65);
  // Codes above 127 must come out positive; a signed char would turn this one into -51.
  EXPECT_EQ(services::code_of("\xCD"), 205);
}

// Negative counts, position 0 and the code of an empty text stop the program, whereas a count of 0
// is valid in the test above.
TEST(TextOperations, OutOfRangeArgumentsAreIllegal) {
  const std::vector<std::function<void()>> calls = {
      [] { services::first_chars("A", -1); }, [] { services::last_chars("A", -1); },
      [] { services::chars_from("A", 0); },   [] { services::chars_from("A", 1, -2); },
      [] { services::code_of(""); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(fatal_message(calls[i]), "Illegal function call") << "call " << i;
  }
}

}  // namespace
