/*
 * Plays music texts on the headless host and checks the timeline of tones they leave behind. A
 * note becomes a sounding entry and, unless it is legato, a silent entry of frequency 0; the
 * fixture converts both to sub-ticks so that the expected lengths are whole numbers. Tempo,
 * octave, length, articulation and the foreground or background mode stay in the machine between
 * calls, so many tables depend on the order of their rows. The tests also follow the host clock,
 * which shows how long a call waited before it returned.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "services/music.h"
#include "services/sound.h"
#include "support/services_machine_fixture.h"

namespace {

using services_test::fatal_message;
using services_test::MachineTest;

constexpr platform::Counts subtick = platform::counts_per_subtick;

// An entry of the timeline in sub-ticks, counted from the first entry's start.
struct Note {
  // Rests are entries too, with frequency 0.
  long start;
  long length;
  int frequency;
  friend bool operator==(const Note&, const Note&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{" << n.start << ", " << n.length << ", " << n.frequency << "}";
  }
};

class MusicTest : public MachineTest {
 protected:
  std::vector<Note> notes() const {
    std::vector<Note> result;
    const auto& tones = host.tones();
    // Starts count from the first entry of the whole test, not of the latest call. With an empty
    // list the loop body does not run, so front() is not reached.
    for (const auto& t : tones) {
      result.push_back({static_cast<long>((t.start - tones.front().start) / subtick),
                        static_cast<long>(t.length / subtick), t.frequency});
    }
    return result;
  }
  // The sounding and silent lengths and the frequency of every entry, without their times.
  std::vector<std::pair<long, int>> parts() const {
    // Texts played at different times can be compared this way, since the starts are left out.
    std::vector<std::pair<long, int>> result;
    for (const auto& n : notes()) result.emplace_back(n.length, n.frequency);
    return result;
  }
};

// An eighth at T120 lasts 145 sub-ticks and a quarter 291, so the tune takes 6 * 145 + 5 * 291 =
// 2325. The two parts of a note add up to one less than its time (126 + 18 = 144), so each start
// is computed from the full length.
TEST_F(MusicTest, TheHoleInOneTunePlaysItsElevenNotes) {
  services::play_music(m, "O2 L8 CCDDFD L4 GGAFG");
  std::vector<Note> expected;
  long start = 0;
  for (const int f : {262, 262, 294, 294, 349, 294}) {
    expected.push_back({start, 126, f});
    expected.push_back({start + 126, 18, 0});
    start += 145;
  }
  for (const int f : {392, 392, 440, 349, 392}) {
    expected.push_back({start, 254, f});
    expected.push_back({start + 254, 36, 0});
    start += 291;
  }
  EXPECT_EQ(start, 2325);
  EXPECT_EQ(notes(), expected);
  // The call returns as the last rest begins; the next tone waits for the whole tune.
  EXPECT_EQ(host.now(), (2325 - 291 + 254) * subtick);
  services::play_tone(m, 1000, 1);
  // The tone starts after the last rest and its left-over sub-tick, not at the point where
  // play_music returned.
  EXPECT_EQ(host.tones().back().start, 2325 * subtick);
}

TEST_F(MusicTest, LowerCaseAndSpacesReadLikeTheCommands) {
  // Three notes give six entries per text, so the two halves of the list must match. Both texts
  // set octave and length themselves and do not lean on the state before them.
  services::play_music(m, "O2 L8 C E- G#");
  services::play_music(m, "o2l8c;e-  ;g#");
  const auto all = parts();
  ASSERT_EQ(all.size(), 12U);
  EXPECT_EQ(std::vector(all.begin(), all.begin() + 6), std::vector(all.begin() + 6, all.end()));
  EXPECT_EQ(all[0], (std::pair<long, int>{126, 262}));
}

TEST_F(MusicTest, SeparatorsMayStandBetweenAnyTwoItems) {
  using Parts = std::vector<std::pair<long, int>>;
  const struct {
    const char* separated;
    const char* together;
  } cases[] = {
      {"C8 .", "C8."},  {"T255 C8 .", "T255 C8."}, {"O;2 C", "O2C"},   {"L;8 C", "L8C"},
      {"M L C", "MLC"}, {"M;S C", "MSC"},          {"C ;#", "C#"},     {"D -", "D-"},
      {"C;8", "C8"},    {"C . ;.", "C.."},         {"N;25 .", "N25."}, {"P ;4 .", "P4."},
  };
  // Each text starts from the same state, and a note after it shows what state it left.
  const auto play = [&](const char* text) {
    // Taken before the reset text, which sounds nothing, so the slice begins with the first entry
    // of the tested text.
    const auto before = host.tones().size();
    services::play_music(m, "T120 O4 L4 MN");
    services::play_music(m, text);
    // This note makes a changed octave, length, tempo or articulation visible. Without it, texts
    // that differ just in the state they leave could pass as equal.
    services::play_music(m, "C");
    const auto all = parts();
    return Parts(all.begin() + static_cast<long>(before), all.end());
  };
  for (const auto& c : cases) {
    Parts separated;
    // An empty message means that the text was accepted. If it is refused, the list stays empty
    // and the comparison below fails as well.
    EXPECT_EQ(fatal_message([&] { separated = play(c.separated); }), "") << c.separated;
    EXPECT_EQ(separated, play(c.together)) << c.separated;
  }
}

// Octave 6 holds the base values, and each octave below halves them before rounding: O2C is 4186 /
// 16 = 261.6, so 262, and O0B is 7902 / 64 = 123.5, just under the half, so 123. N counts
// semitones from 1 at O0C, so N46 is the A of octave 3.
TEST_F(MusicTest, NotesTakeTheirFrequencyFromTheTopOctaveShiftedAndRounded) {
  const struct {
    const char* text;
    int frequency;
  } cases[] = {
      {"O2C", 262},  {"O2D", 294},  {"O2F", 349},  {"O2A", 440},  {"O6C", 4186},  {"O6B", 7902},  {"O0C", 65},
      {"O0B", 123},  {"O3C#", 554}, {"O3C+", 554}, {"O3D-", 554}, {"O4A-", 1661}, {"O4G#", 1661}, {"O5E", 2637},
      {"O1F#", 185}, {"N1", 65},    {"N84", 7902}, {"N46", 880},  {"O4A", 1760},
  };
  for (const auto& c : cases) {
    const auto before = host.tones().size();
    services::play_music(m, c.text);
    ASSERT_GT(host.tones().size(), before) << c.text;
    EXPECT_EQ(host.tones()[before].frequency, c.frequency) << c.text;
  }
}

// Rows inherit the state of the rows above, so their order matters: the first sets the tempo,
// length and octave that the bare C rows use. Normal notes sound for 7/8 of their time, staccato
// for 3/4 and legato for all of it. Each dot multiplies the time by 3/2, so C.. takes 291 * 9/4 =
// 654 and sounds for 572.
TEST_F(MusicTest, TempoLengthDotsAndArticulationSplitTheTime) {
  using Parts = std::vector<std::pair<long, int>>;
  const struct {
    const char* text;
    Parts expected;
  } cases[] = {
      {"T120 L4 MN O2C", {{254, 262}, {36, 0}}},
      {"C8", {{126, 262}, {18, 0}}},
      {"C.", {{381, 262}, {54, 0}}},
      {"C..", {{572, 262}, {81, 0}}},
      {"ML C", {{291, 262}}},
      {"MS C", {{218, 262}, {72, 0}}},
      {"MN T255 L64 C", {{7, 262}, {1, 0}}},
      {"T32 L1 C", {{3822, 262}, {546, 0}}},
      {"T120 L4 P4", {{291, 0}}},
      {"P4.", {{436, 0}}},
      {"P0", {}},
      {"N0", {{291, 0}}},
      {"L8 N25", {{126, 262}, {18, 0}}},
  };
  for (const auto& c : cases) {
    const auto before = host.tones().size();
    services::play_music(m, c.text);
    const auto all = parts();
    EXPECT_EQ(Parts(all.begin() + static_cast<long>(before), all.end()), c.expected) << c.text;
  }
}

TEST_F(MusicTest, ANoteKeepsItsWholeTimeAfterTheRoundingsDown) {
  // 145 sub-ticks: 126 sounding, 18 silent, and one more silent before the next note.
  services::play_music(m, "O2 L8 C D");
  ASSERT_EQ(notes().size(), 4U);
  // Entries 0 and 1 belong to the C, so entry 2 is the D. Adding up the rounded parts would put it
  // at 144.
  EXPECT_EQ(notes()[2], (Note{145, 126, 294}));
}

TEST_F(MusicTest, InTheBackgroundNotesAreQueuedWithoutWaiting) {
  services::play_music(m, "MB O2 L4 CCC");
  EXPECT_EQ(host.now(), 0);
  EXPECT_EQ(notes().size(), 6U);
  // The third C starts after two full quarters, 2 * 291. The clock has not moved, so these are
  // planned times.
  EXPECT_EQ(notes()[4], (Note{582, 254, 262}));
  services::play_tone(m, 1000, 1);
  EXPECT_EQ(host.tones().back().start, 873 * subtick);
  // A tone waits until the queued music is over, 3 * 291, and the call returns when the tone
  // begins.
  EXPECT_EQ(host.now(), 873 * subtick);
}

// Each note takes 8 sub-ticks, 7 sounding and 1 silent, and makes two entries. Of the 80 entries,
// 48 must have started before the last one fits, so the call has to wait even in background mode.
TEST_F(MusicTest, TheBackgroundQueueHoldsThirtyTwoWaitingEntries) {
  services::play_music(m, "MB T255 L64 " + std::string(40, 'C'));
  const auto now = host.now();
  EXPECT_GT(now, 0);
  long waiting = 0;
  for (const auto& t : host.tones()) waiting += t.start > now ? 1 : 0;
  EXPECT_EQ(waiting, 32);
  EXPECT_EQ(host.tones().size(), 80U);

  // Back in the foreground, a note waits for all of them.
  services::play_music(m, "MF C");
  EXPECT_EQ(host.tones()[80].start, 40 * 8 * subtick);
  // In the foreground the call returns when the sounding 7 sub-ticks are over.
  EXPECT_EQ(host.now(), (40 * 8 + 7) * subtick);
}

TEST_F(MusicTest, TheMusicStateCarriesOverToTheNextText) {
  services::play_music(m, "O2 L8 T60 MS");
  services::play_music(m, "C");
  // T60 L8: 291 sub-ticks, staccato 218 + 72.
  EXPECT_EQ(parts(), (std::vector<std::pair<long, int>>{{218, 262}, {72, 0}}));
}

// The numbers lie just outside the limits: octave 0 to 6, length 1 to 64, tempo 32 to 255, note
// number up to 84. C and F take no flat, E and B no sharp. Separators may not split a number, so
// "L1 6" is L1 followed by an unknown command.
TEST_F(MusicTest, ValuesOutOfRangeAndUnknownCommandsAreRefused) {
  for (const char* text : {"X",  "O7", "O",  "L0", "L65", "L", "T31", "T256",     "P65", "P",  "N85",  "N",   "C-",
                           "F-", "E#", "B+", "C0", "C65", "M", "MX",  "O2 C ! D", ">",   "M;", "C ;-", "L1 6"}) {
    EXPECT_EQ(fatal_message([&] { services::play_music(m, text); }), "Illegal function call") << text;
  }
}

}  // namespace
