#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/error.h"
#include "services/internal/machine.h"
#include "services/internal/music.h"
#include "services/internal/tone_timeline.h"
#include "services/music.h"
#include "services/sound.h"

namespace services {
namespace {

constexpr int top_octave = 6;
constexpr int semitones = 12;
// The twelve notes of the top octave, C to B; lower octaves are these halved, rounded.
constexpr std::array<int, semitones> top_octave_hz{4186, 4435, 4699, 4978, 5274, 5588,
                                                   5920, 6272, 6645, 7040, 7459, 7902};
// Where the natural notes A-G stand among the twelve semitones from C.
constexpr std::array<int, 7> natural_semitone{9, 11, 0, 2, 4, 5, 7};
// Sub-ticks of a whole note at one quarter note a minute.
constexpr int whole_note_time = 139776;
constexpr int longest_time = 65535;

constexpr int min_length = 1, max_length = 64;
constexpr int min_tempo = 32, max_tempo = 255;
constexpr int max_pause = 64;
constexpr int max_note_number = 84;

[[noreturn]] void bad_music() { illegal_function_call("play_music"); }

int frequency_of(int octave, int semitone) {
  const int hz = top_octave_hz[static_cast<std::size_t>(semitone)];
  const int shift = top_octave - octave;
  if (shift == 0) return hz;
  return (hz >> shift) + ((hz >> (shift - 1)) & 1);
}

// The reading point in a music text: upper-case characters, one at a time. Spaces and
// semicolons may stand between any two items of the notation (a command, its sharp or flat, its
// number, each dot), so every look at the next item passes over them; only the digits of one
// number must stand together.
class MusicText {
 public:
  explicit MusicText(std::string_view text) : text_(text) {}

  std::optional<char> take() {
    skip_separators();
    if (pos_ >= text_.size()) return std::nullopt;
    return upper(text_[pos_++]);
  }

  bool take_if(char c) {
    skip_separators();
    if (pos_ < text_.size() && upper(text_[pos_]) == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // The number after a command, if digits follow.
  std::optional<int> number() {
    skip_separators();
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return std::nullopt;
    long value = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      value = std::min(value * 10 + (text_[pos_] - '0'), long{1'000'000});
      ++pos_;
    }
    return static_cast<int>(value);
  }

  int number_in(int low, int high) {
    const auto n = number();
    if (!n || *n < low || *n > high) bad_music();
    return *n;
  }

  int dots() {
    int count = 0;
    while (take_if('.')) ++count;
    return count;
  }

 private:
  void skip_separators() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ';')) ++pos_;
  }
  static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

int time_of(Machine& m, int length, int dots) {
  // The PC formed this product in a 16-bit register; within the allowed ranges it always fits.
  const auto product = static_cast<std::uint16_t>(m.music.tempo * length);
  long time = whole_note_time / product;
  for (int i = 0; i < dots; ++i) time = std::min(time * 3 / 2, long{longest_time});
  return static_cast<int>(time);
}

void play_rest(Machine& m, int time) {
  if (time > 0) timeline::queue_tone(m, 0, time, m.music.mode);
}

// A note keeps its whole time on the timeline: the sounding part, the articulation's rest, and
// whatever the two roundings down leave over, which is silent too.
void play_note(Machine& m, int frequency, int time) {
  int sounding = time;
  int rest = 0;
  switch (m.music.articulation) {
    case Articulation::legato: break;
    case Articulation::normal:
      sounding = std::max(7 * time / 8, 1);
      rest = time / 8;
      break;
    case Articulation::staccato:
      sounding = std::max(3 * time / 4, 1);
      rest = time / 4;
      break;
  }
  timeline::queue_tone(m, frequency, sounding, m.music.mode);
  play_rest(m, rest);
  if (time > sounding + rest) timeline::leave_gap(m, time - sounding - rest);
}

void letter_note(Machine& m, MusicText& text, char letter) {
  int semitone = natural_semitone[static_cast<std::size_t>(letter - 'A')];
  if (text.take_if('#') || text.take_if('+')) {
    if (letter == 'E' || letter == 'B') bad_music();
    ++semitone;
  } else if (text.take_if('-')) {
    if (letter == 'C' || letter == 'F') bad_music();
    --semitone;
  }
  int length = m.music.length;
  if (const auto n = text.number()) {
    if (*n < min_length || *n > max_length) bad_music();
    length = *n;
  }
  const int dots = text.dots();
  play_note(m, frequency_of(m.music.octave, semitone), time_of(m, length, dots));
}

void numbered_note(Machine& m, MusicText& text) {
  const int n = text.number_in(0, max_note_number);
  const int time = time_of(m, m.music.length, text.dots());
  if (n == 0) {
    play_rest(m, time);
    return;
  }
  play_note(m, frequency_of((n - 1) / semitones, (n - 1) % semitones), time);
}

void pause(Machine& m, MusicText& text) {
  const int n = text.number_in(0, max_pause);
  const int dots = text.dots();
  if (n > 0) play_rest(m, time_of(m, n, dots));
}

void modes(Machine& m, MusicText& text) {
  switch (text.take().value_or('\0')) {
    case 'L': m.music.articulation = Articulation::legato; break;
    case 'N': m.music.articulation = Articulation::normal; break;
    case 'S': m.music.articulation = Articulation::staccato; break;
    case 'F': m.music.mode = timeline::Mode::foreground; break;
    case 'B': m.music.mode = timeline::Mode::background; break;
    default: bad_music();
  }
}

}  // namespace

namespace machine {
void reset_music(Machine& m) { m.music = MusicState{}; }
}  // namespace machine

void play_music(Machine& m, std::string_view text) {
  MusicText reader(text);
  while (const auto command = reader.take()) {
    const char c = *command;
    if (c >= 'A' && c <= 'G') {
      letter_note(m, reader, c);
      continue;
    }
    switch (c) {
      case 'O': m.music.octave = reader.number_in(0, top_octave); break;
      case 'L': m.music.length = reader.number_in(min_length, max_length); break;
      case 'T': m.music.tempo = reader.number_in(min_tempo, max_tempo); break;
      case 'P': pause(m, reader); break;
      case 'N': numbered_note(m, reader); break;
      case 'M': modes(m, reader); break;
      default: bad_music();
    }
  }
}

}  // namespace services
