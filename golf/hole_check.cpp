// The hole checker: the text layout of a hole file, its header values, and a search over shots
// played with the game's own roll for the fewest strokes that hole it.
#include "golf/hole_check.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "platform/platform.h"
#include "platform/quiet.h"
#include "services/error.h"
#include "services/files.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/session.h"

namespace golf::hole_check {

namespace {

// Judges a hole file in stages, each run only when the one before found no problem: the text is
// parsed for its layout, the bytes go through load_hole, the header is checked against the loaded
// map, and a breadth-first search plays strokes with roll_ball from each tee column. The stages
// after the text work on the global golf state, so holes are checked one at a time and the walls
// are put back after a search. ShotTable remembers stroke outcomes, which lets the searches of one
// hole share their work.
constexpr int header_fields = 7;
constexpr int directions = 16;
constexpr int keys = 10;
constexpr int strength_per_key = 13;
// Pop-outs draw random numbers; a fixed seed makes every run of the checker find the same.
constexpr int search_seed = 1;

// Takes an optional sign, then one to four digits and nothing else, so the sum cannot overflow:
// "-12" gives -12, while "", "+", "1.5" and "12345" fail. The value is written only on success.
bool whole_number(std::string_view field, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  if (i == field.size() || field.size() - i > 4) return false;
  int v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool on_grid(int col, int row) {
  return col >= 0 && col < grid_size && row >= 0 && row < grid_size;
}

std::string cell_text(int col, int row) {
  return "(" + std::to_string(col) + "," + std::to_string(row) + ")";
}

// The cells a record draws, as the loader walks them.
std::vector<std::array<int, 2>> record_cells(char type, std::span<const int> v) {
  std::vector<std::array<int, 2>> cells;
  if (type == 'H' || type == 'V') {
    // The ends may come in either order: H 5,2,7 draws columns 2 to 5 of row 7, and V with the
    // same numbers draws rows 2 to 5 of column 7.
    const int lo = std::min(v[0], v[1]);
    const int hi = std::max(v[0], v[1]);
    for (int k = lo; k <= hi; ++k) {
      cells.push_back(type == 'H' ? std::array{k, v[2]} : std::array{v[2], k});
    }
    return cells;
  }
  const int first = v[0], last = v[1], step = v[2], row_step = v[4];
  int row = v[3];
  // A step of 0 would never end this loop, so the caller must refuse it first, as check_records
  // does. A step that leads away from the last column draws nothing.
  for (int k = first; step > 0 ? k <= last : k >= last; k += step) {
    // The row moves before the cell is taken, so the first cell is already one row step away:
    // 3,5,1,10,1 draws (3,11), (4,12) and (5,13).
    row += row_step;
    cells.push_back({k, row});
  }
  return cells;
}

// Splits the text into lines, checking the CR LF ends and the end right after the last one.
std::vector<std::string_view> text_lines(std::string_view text,
                                         std::vector<std::string>& problems) {
  std::vector<std::string_view> lines;
  if (text.empty()) {
    problems.push_back("the file is empty");
    return lines;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    // Only the CR LF pair ends a line; a lone CR or LF stays inside the line and is reported by
    // the second loop. When the text ends right after a pair, start equals the size and no empty
    // last line is added.
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      problems.push_back("the last line has no CR LF line end");
      // The unfinished tail is kept as a line so that it gets the blank and stray character checks
      // too.
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line_no = "line " + std::to_string(i + 1);
    if (trimmed(lines[i]).empty()) {
      problems.push_back(line_no + " is blank (a blank line reads as an empty record type)");
    }
    if (lines[i].find_first_of("\r\n\"") != std::string_view::npos) {
      problems.push_back(line_no + " holds a stray CR, LF or quote");
    }
  }
  return lines;
}

void check_records(const std::vector<std::string_view>& fields,
                   std::vector<std::string>& problems) {
  // The fields are one flat list with the line breaks gone, so a record is found by its place
  // after the header and by the length of the records before it.
  std::size_t i = header_fields;
  while (i < fields.size()) {
    const std::string_view type = fields[i];
    const std::string where = "record " + std::string(type) + " at field " + std::to_string(i + 1);
    std::size_t count = 0;
    if (type == "H" || type == "V")
      count = 3;
    else if (type == "D")
      count = 5;
    // The length of an unknown record is unknown as well, so the walk cannot find the next one and
    // stops. A bad number further down spoils only its own record, whose length is known.
    if (count == 0) {
      problems.push_back("field " + std::to_string(i + 1) + " \"" + std::string(type) +
                         "\" is not a record type (H, V or D)");
      return;
    }
    // The last value sits at i + count: with 10 fields, an H at index 7 would need index 10 and is
    // reported.
    if (i + count >= fields.size()) {
      problems.push_back(where + " is cut short");
      return;
    }
    std::array<int, 5> v{};
    bool good = true;
    for (std::size_t k = 0; k < count; ++k) {
      if (!whole_number(fields[i + 1 + k], v[k])) {
        problems.push_back(where + ": \"" + std::string(fields[i + 1 + k]) +
                           "\" is not a whole number");
        good = false;
      }
    }
    if (good && type == "D" && (v[2] != 1 && v[2] != -1)) {
      problems.push_back(where + ": the column step must be 1 or -1");
      good = false;
    }
    if (good && type == "D" && (v[4] < -1 || v[4] > 1)) {
      problems.push_back(where + ": the row step must be -1, 0 or 1");
      good = false;
    }
    if (good) {
      for (const auto& c : record_cells(type[0], std::span<const int>(v.data(), count))) {
        if (!on_grid(c[0], c[1])) {
          problems.push_back(where + " draws cell " + cell_text(c[0], c[1]) + " off the grid");
          // One cell off the grid is enough to report the record; a long line would otherwise add
          // a problem for each cell.
          break;
        }
      }
    }
    i += count + 1;
  }
}

std::string read_bytes(const std::filesystem::path& file, bool& found) {
  // Binary mode keeps the CR LF pairs as they are in the file, which the layout check depends on.
  // The flag tells a file that cannot be opened from an empty one, since both give an empty
  // string.
  std::ifstream in(file, std::ios::binary);
  found = static_cast<bool>(in);
  std::ostringstream s;
  if (found) s << in.rdbuf();
  return s.str();
}

// A private folder that is current while it lives; the hole goes in as HOLE1.DAT there.
class LoadFolder {
 public:
  LoadFolder() : previous_(std::filesystem::current_path()) {
    static int serial = 0;
    // The process id keeps checkers running side by side apart, and the serial number does the
    // same for successive loads in one process.
    path_ = std::filesystem::temp_directory_path() /
            ("holecheck-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~LoadFolder() {
    std::error_code ignored;
    // The old folder becomes current again before the private one is removed. The error code forms
    // are used because an exception must not leave a destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  LoadFolder(const LoadFolder&) = delete;
  LoadFolder& operator=(const LoadFolder&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

bool whole(float v) { return v == static_cast<float>(static_cast<int>(v)); }

void check_header(HoleReport& report) {
  const GolfState& s = state;
  const std::array<float, header_fields> values{s.reference_number, s.current_par, s.cup_col,
                                                s.cup_row,          s.tee_span,    s.tee_first_col,
                                                s.tee_start_row};
  for (float v : values) {
    // A fraction has to be caught here, since the conversions to int below would silently drop it.
    if (!whole(v)) {
      report.problems.push_back("a header value is not a whole number");
      return;
    }
  }
  const auto cup_col = static_cast<int>(s.cup_col), cup_row = static_cast<int>(s.cup_row);
  const auto span = static_cast<int>(s.tee_span), first = static_cast<int>(s.tee_first_col);
  const auto tee_row = static_cast<int>(s.tee_start_row);
  const auto in_course = [](int v) { return v >= 1 && v <= 39; };
  if (report.par < 2 || report.par > 5)
    report.problems.push_back("par " + std::to_string(report.par) + " is not 2 to 5");
  // The range test comes before the map lookup, so map_at is asked only about cells inside the
  // course. Column 0 and row 0 lie on the grid but are refused here.
  if (!in_course(cup_col) || !in_course(cup_row)) {
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) +
                              " is outside columns and rows 1-39");
  } else if (map_at(s.cup_col, s.cup_row) == 3) {
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) + " is on a wall");
  }
  if (span < 1) report.problems.push_back("tee span " + std::to_string(span) + " is below 1");
  // A span of 3 from column 18 checks columns 18, 19 and 20; a span below 1 has been reported and
  // leaves the loop empty.
  for (int c = first; c < first + span; ++c) {
    if (!in_course(c) || !in_course(tee_row)) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) +
                                " is outside columns and rows 1-39");
    } else if (map_at(static_cast<float>(c), static_cast<float>(tee_row)) != 0) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is not open");
    } else if (c == cup_col && tee_row == cup_row) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is the cup");
    }
  }
}

using Map = std::array<std::int16_t, grid_size * grid_size>;

constexpr std::size_t cells = grid_size * grid_size;
constexpr std::size_t shots_per_cell = directions * keys;
// While the search plays, the tee stands far off the grid, so a ball sent back to it is told
// apart from one that merely stopped on the tee cell; the search then puts it on its real tee.
constexpr float far_tee = -1000;

// Cells are numbered row by row: column 5 of row 2 is 2 * 40 + 5 = 85.
std::size_t cell_of(float col, float row) {
  return static_cast<std::size_t>(services::round_to_int(row) * grid_size +
                                  services::round_to_int(col));
}

bool in_course(float col, float row) { return col >= 1 && col <= 39 && row >= 1 && row <= 39; }

// Where a stroke leaves the ball. Without the tee in it, the same stroke from the same place
// ends the same way for every tee column, so the outcomes are kept for the whole hole.
struct Outcome {
  enum class Kind : std::uint8_t {
    unplayed,
    holed,
    rests,
    back_to_tee,
    lost
  } kind = Kind::unplayed;
  // Means something only for a ball that rests; the other kinds leave it at 0. The highest cell
  // number, 1599, fits easily.
  std::int16_t cell = 0;
};

class ShotTable {
 public:
  explicit ShotTable(const Map& walls) : walls_(walls), outcomes_(cells * shots_per_cell) {}

  // Plays a stroke the first time it is asked for and returns the stored outcome afterwards, even
  // where the roll drew random numbers. Directions and keys count from 1, so direction 2 with key
  // 3 is slot 12 of the cell's 160.
  const Outcome& play(std::size_t cell, int direction, int key) {
    Outcome& o = outcomes_[cell * shots_per_cell +
                           static_cast<std::size_t>((direction - 1) * keys + key - 1)];
    if (o.kind == Outcome::Kind::unplayed) o = strike(cell, direction, key);
    return o;
  }

 private:
  // One stroke as the shot keys play it: cup and ball shown, putter aimed, the ball struck.
  Outcome strike(std::size_t cell, int direction, int key) {
    GolfState& s = state;
    // The map is restored before the ball goes down, so that a cell set to 3 for an earlier
    // stroke's ball does not stand as a wall in this one.
    s.course_map = walls_;
    s.draw_colour = 1;
    draw_cell(s.cup_col, s.cup_row);
    s.ball_col = static_cast<float>(cell % grid_size);
    s.ball_row = static_cast<float>(cell / grid_size);
    set_map(s.ball_col, s.ball_row, 3);
    put_cell_sprite(s.ball_col, s.ball_row, s.ball_sprite);
    s.tee_col = far_tee;
    s.tee_row = far_tee;
    s.putter_direction = static_cast<float>(direction);
    place_putter();
    // Key 1 strikes with 13 and key 10 with 130.
    s.shot_power = static_cast<float>(key * strength_per_key);
    s.half_phase_col = 0;
    s.half_phase_row = 0;
    s.bump_count = 0;
    roll_ball();
    if (s.ball_in_play == 0) return {Outcome::Kind::holed, 0};
    // Tested before the course limits, because the far tee lies outside them and the ball would
    // otherwise count as lost.
    if (s.ball_col == far_tee) return {Outcome::Kind::back_to_tee, 0};
    // A corner bounce can leave a stuck ball on the edge of the grid, where no stroke is played.
    if (!in_course(s.ball_col, s.ball_row)) return {Outcome::Kind::lost, 0};
    return {Outcome::Kind::rests, static_cast<std::int16_t>(cell_of(s.ball_col, s.ball_row))};
  }

  Map walls_;
  std::vector<Outcome> outcomes_;
};

// How many cells a walk from the cup to each open cell takes, round the walls.
std::vector<int> walk_from_cup(const Map& walls) {
  // Longer than any walk over the grid can be, so it marks cells not reached; resting places with
  // no open way to the cup are therefore sorted last.
  constexpr int far = grid_size * grid_size;
  std::vector<int> distance(cells, far);
  const std::size_t cup = cell_of(state.cup_col, state.cup_row);
  std::vector<std::size_t> queue{cup};
  distance[cup] = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const std::size_t c = queue[i];
    const std::size_t col = c % grid_size, row = c / grid_size;
    for (const std::size_t n : {c - 1, c + 1, c - grid_size, c + grid_size}) {
      // Keeps the walk within columns and rows 1 to 39: one cell on from column 39 would be column
      // 0 of the next row. It is tested before walls[n], so a number that has run off the grid, or
      // wrapped below zero, is never used as an index.
      const bool beside = (n == c - 1 && col > 1) || (n == c + 1 && col < 39) ||
                          (n == c - grid_size && row > 1) || (n == c + grid_size && row < 39);
      if (beside && walls[n] != 3 && distance[n] == far) {
        distance[n] = distance[c] + 1;
        queue.push_back(n);
      }
    }
  }
  return distance;
}

// Breadth first over the places the ball comes to rest: the first stroke that holes gives the
// fewest strokes. Within a round the places nearest the cup and the weak shots go first, so
// the holing stroke of the last round is met early.
int search(ShotTable& table, const std::vector<int>& to_cup, int tee_col, int tee_row,
           int max_strokes) {
  const std::size_t tee = cell_of(static_cast<float>(tee_col), static_cast<float>(tee_row));
  std::vector<bool> seen(cells);
  std::vector<std::size_t> frontier{tee};
  // The tee counts as seen from the start, so a ball sent back to it opens no new place to play
  // from.
  seen[tee] = true;
  for (int strokes = 1; strokes <= max_strokes && !frontier.empty(); ++strokes) {
    state.stroke_count = static_cast<float>(strokes);
    std::vector<std::size_t> next;
    for (std::size_t place : frontier) {
      for (int key = 1; key <= keys; ++key) {
        for (int direction = 1; direction <= directions; ++direction) {
          const Outcome& o = table.play(place, direction, key);
          if (o.kind == Outcome::Kind::holed) return strokes;
          const std::size_t rest =
              o.kind == Outcome::Kind::back_to_tee ? tee : static_cast<std::size_t>(o.cell);
          // A lost ball carries cell 0, which must not be taken for a resting place. Marking a
          // place when it is found, not when it is played, puts it in the queue once.
          if (o.kind != Outcome::Kind::lost && !seen[rest]) {
            seen[rest] = true;
            next.push_back(rest);
          }
        }
      }
    }
    // Places equally far from the cup keep the order they were found in, so the order of play, and
    // with it the random draws, repeats from run to run.
    std::stable_sort(next.begin(), next.end(),
                     [&to_cup](std::size_t a, std::size_t b) { return to_cup[a] < to_cup[b]; });
    frontier = std::move(next);
  }
  // Reached when the stroke limit is used up or when a round finds no new resting place.
  return 0;
}

// Sound off, the first player on the first hole position, and a fixed seed: pop-outs draw
// random numbers, and every run of the checker should find the same.
void prepare_search() {
  state.sound_on = 0;
  state.current_player = 1;
  state.current_hole = 1;
  services::seed_random(search_seed);
}

}  // namespace

std::vector<std::string> check_text(std::string_view bytes) {
  std::vector<std::string> problems;
  // The reader stops at an end-of-text mark; whatever follows it is never read.
  if (const std::size_t mark = bytes.find('\x1a'); mark != std::string_view::npos) {
    bytes = bytes.substr(0, mark);
  }
  std::vector<std::string_view> fields;
  for (std::string_view line : text_lines(bytes, problems)) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      // Empty fields are kept: "1,,3" gives three fields, and the middle one then fails as a
      // number instead of shifting the later ones.
      fields.push_back(
          trimmed(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  // Fields are judged only when the line layout is good.
  if (!problems.empty()) return problems;
  if (fields.size() < header_fields) {
    problems.push_back("the header has " + std::to_string(fields.size()) + " of its 7 numbers");
    return problems;
  }
  for (int i = 0; i < header_fields; ++i) {
    int v = 0;
    if (!whole_number(fields[static_cast<std::size_t>(i)], v)) {
      problems.push_back("header field " + std::to_string(i + 1) + " \"" +
                         std::string(fields[static_cast<std::size_t>(i)]) +
                         "\" is not a whole number");
    }
  }
  // Runs even after a bad header number, because the records start after seven fields whatever
  // those hold.
  check_records(fields, problems);
  return problems;
}

int fewest_strokes(int tee_col, int tee_row, int max_strokes) {
  // Each stroke overwrites the state's map, so the walls are copied first and put back at the end.
  const Map walls = state.course_map;
  prepare_search();
  ShotTable table(walls);
  const int found = search(table, walk_from_cup(walls), tee_col, tee_row, max_strokes);
  state.course_map = walls;
  return found;
}

HoleReport check_hole(const std::filesystem::path& file) {
  HoleReport report;
  report.name = file.string();
  bool found = false;
  // Read before LoadFolder changes the current folder, so a relative path still counts from the
  // caller's.
  const std::string bytes = read_bytes(file, found);
  if (!found) {
    report.problems.push_back("cannot be read");
    return report;
  }
  report.problems = check_text(bytes);
  if (!report.problems.empty()) return report;

  // Starts from a fresh state, so nothing of the hole checked before carries over.
  state = GolfState{};
  load_sprites();
  state.current_hole = 1;
  services::set_screen_mode(1, 0);
  services::set_colors(9, 2);
  try {
    // Lives to the end of the try block, so the folder is current while load_hole runs. If the
    // loader throws, the old folder is back before the handler starts.
    LoadFolder folder;
    {
      // The inner block closes the stream, which writes the bytes out before the loader opens the
      // file.
      std::ofstream out("HOLE1.DAT", std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    load_hole(1);
  } catch (const services::FatalError& e) {
    services::close_all_files();
    report.problems.push_back("the game's loader stops: " + e.message);
    return report;
  }
  // Filled in before the header check, so that the report line shows the reference and par of a
  // hole whose header is faulty.
  report.reference = static_cast<int>(state.reference_number);
  report.par = static_cast<int>(state.current_par);
  check_header(report);
  if (!report.problems.empty()) return report;

  const int first = static_cast<int>(state.tee_first_col);
  const int span = static_cast<int>(state.tee_span);
  const Map walls = state.course_map;
  prepare_search();
  // One table serves all the tee columns: a stroke from a place reached from two columns is rolled
  // once.
  ShotTable table(walls);
  const std::vector<int> to_cup = walk_from_cup(walls);
  bool all_holed = true;
  for (int col = first; col < first + span; ++col) {
    const int fewest = search(table, to_cup, col, static_cast<int>(state.tee_start_row),
                              report.par + extra_strokes);
    report.tees.push_back({col, fewest});
    all_holed = all_holed && fewest != 0;
    report.fewest = std::max(report.fewest, fewest);
  }
  state.course_map = walls;
  if (!all_holed) {
    // The maximum passes over zeros, so columns needing 2, 0 and 3 strokes would otherwise report
    // 3 for a hole that one column cannot finish.
    report.fewest = 0;
    report.problems.push_back("not holed within par + " + std::to_string(extra_strokes) +
                              " strokes from every tee column");
  } else if (report.fewest > report.par) {
    // The search goes past par so that it can tell this case from a hole not holed at all: a par 3
    // whose worst column needs 4 still fails, but with the number given.
    report.problems.push_back("needs " + std::to_string(report.fewest) + " strokes, above par");
  }
  return report;
}

std::string report_line(const HoleReport& report) {
  std::ostringstream line;
  line << report.name;
  // Par is still 0 when the check ended before the hole was loaded, and there is then nothing to
  // show. A column without a result prints a dash, as in "18:2 19:-".
  if (report.par != 0) line << "  ref " << report.reference << "  par " << report.par;
  if (!report.tees.empty()) {
    line << "  fewest";
    for (const TeeResult& t : report.tees) {
      line << ' ' << t.col << ':' << (t.fewest == 0 ? std::string("-") : std::to_string(t.fewest));
    }
  }
  if (report.ok()) {
    line << "  ok";
  } else {
    line << "  FAIL";
    for (const std::string& p : report.problems) line << "; " << p;
  }
  return line.str();
}

std::vector<std::filesystem::path> hole_files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // The paths are built without looking for the files; one that is absent gets its own "cannot be
  // read" report later.
  for (int n = 1; n <= hole_files; ++n)
    files.push_back(dir / ("HOLE" + std::to_string(n) + ".DAT"));
  return files;
}

std::vector<HoleReport> check_all(std::span<const std::filesystem::path> files) {
  platform::QuietPlatform host("the hole checker has no keys to give");
  // One session serves all the files. It is declared after the platform it uses, so it is also
  // destroyed first.
  services::Session session(host);
  std::vector<HoleReport> reports;
  for (const auto& file : files) reports.push_back(check_hole(file));
  return reports;
}

int check_files(std::span<const std::filesystem::path> files, std::ostream& out) {
  int status = 0;
  for (const HoleReport& report : check_all(files)) {
    out << report_line(report) << '\n';
    // A bad file sets the status but does not end the loop, so the remaining lines are still
    // printed.
    if (!report.ok()) status = 1;
  }
  return status;
}

}  // namespace golf::hole_check
