// The hole checker: a hole file read safely, its text checked, then loaded with the game's own
// loader on a quiet machine, its header values checked and its fewest strokes searched.
#include "tools/holecheck/hole_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "golf/ball.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/state.h"
#include "platform/headless/quiet.h"
#include "platform/host_files.h"
#include "platform/platform.h"
#include "services/error.h"
#include "services/files.h"
#include "services/numbers.h"
#include "services/screen.h"
#include "services/session.h"
#include "tools/holecheck/hole_input.h"
#include "tools/holecheck/hole_strokes.h"

namespace tools::hole_check {

namespace {

constexpr int header_fields = 7;
constexpr int first_course_cell = 1;
constexpr int last_course_cell = golf::grid_size - 1;
constexpr int lowest_par = 2;
constexpr int highest_par = 5;
constexpr int course_mode = 1;
using golf::empty_cell;
using golf::wall_cell;
// The label goes in the message area below the course; a line stays within the 40-column
// row, as a longer one would wrap and scroll the course up.
constexpr int label_row = 21;
constexpr std::size_t label_width = 39;
// The first tone of the click of a wall hit or a pop-out; no other tone of a stroke has it.
constexpr int click_hz = 700;
// Dead cells named in full under a hole's line; the rest are counted.
constexpr std::size_t dead_cells_named = 8;
// Strokes that open the course listed under a hole's line; the rest are counted.
constexpr std::size_t openings_named = 6;
// Strokes that box the ball in listed under a hole's line, and the cells they leave it on.
constexpr std::size_t boxed_named = 6;
constexpr std::size_t boxed_cells_named = 8;
// The cells where a boxed-in ball is left are marked on the hole's picture in the putter's
// colour, which no other cell of a hole at rest shows.
constexpr int boxed_mark_colour = golf::putter_cell;

// The quiet back end, keeping the one picture it is asked to keep.
class CheckerHost final : public platform::Platform {
 public:
  platform::Counts now() override { return quiet_.now(); }
  platform::TimeOfDay time_of_day() override { return quiet_.time_of_day(); }
  void present(const platform::Frame& frame) override {
    if (keep_next_) kept_ = frame;
    keep_next_ = false;
  }
  std::optional<platform::KeyEvent> take_key() override { return quiet_.take_key(); }
  void sleep_until(platform::Counts deadline) override { quiet_.sleep_until(deadline); }
  void wait_for_key() override { quiet_.wait_for_key(); }
  void idle() override { quiet_.idle(); }
  void start_tone(const platform::ToneEntry& entry) override {
    if (entry.frequency == click_hz) ++clicks_;
    quiet_.start_tone(entry);
  }
  void stop_tones(platform::Counts at) override { quiet_.stop_tones(at); }
  void hold_after_error() override { quiet_.hold_after_error(); }
  platform::SharedAnswer ask_file(platform::SharedQuery q, const std::string& name,
                                  const std::function<platform::SharedAnswer()>& ask) override {
    return quiet_.ask_file(q, name, ask);
  }
  bool hold_for_update(const std::string& name, const std::function<platform::HoldTry()>& try_take,
                       platform::Counts after, const std::function<void()>& notice) override {
    return quiet_.hold_for_update(name, try_take, after, notice);
  }
  void update_ended(const std::string& name) override { quiet_.update_ended(name); }
  void replacing(const std::string& name, std::uint64_t size, std::uint32_t crc) override {
    quiet_.replacing(name, size, crc);
  }

  // The clicks heard so far: one for each wall hit (and pop-out) while sound is on.
  long clicks() const { return clicks_; }

  // The picture as drawn so far: a wait hands it to the back end.
  platform::Frame picture(services::Machine& m) {
    keep_next_ = true;
    services::pause_ms(m, 0);
    return kept_;
  }

 private:
  platform::QuietPlatform quiet_{"the hole checker has no keys to give"};
  bool keep_next_ = false;
  platform::Frame kept_;
  long clicks_ = 0;
};

std::string cell_text(int col, int row) { return "(" + std::to_string(col) + "," + std::to_string(row) + ")"; }

// The game's loader reads hole files by number from the program's folder, so each hole goes in
// as HOLE1.DAT in a private folder that the checker's session sees as its current directory.
class LoadFolder {
 public:
  LoadFolder() {
    auto made = platform::host::make_private_folder(std::filesystem::temp_directory_path(), "holecheck-");
    if (!made) throw std::runtime_error("cannot make a folder to load holes in: " + made.error().message);
    path_ = std::move(*made);
  }
  ~LoadFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  LoadFolder(const LoadFolder&) = delete;
  LoadFolder& operator=(const LoadFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The hole to load next, in place of the one before.
  void put_hole(const std::string& bytes) const {
    std::ofstream(path_ / "HOLE1.DAT", std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::filesystem::path path_;
};

void course_screen(golf::Game& game) {
  services::set_screen_mode(game.m, course_mode, 0);
  services::clear_screen(game.m);
  golf::select_course_colours(game);
}

// Loads the private copy with the game's loader onto a clear course screen and empty map.
void load_copy(golf::Game& game) {
  game.state.course_map = {};
  game.state.current_hole = 1;
  course_screen(game);
  golf::load_hole(game, 1);
}

bool whole(float v) { return v == static_cast<float>(static_cast<int>(v)); }

void check_header(golf::Game& game, HoleReport& report) {
  const auto& s = game.state;
  const std::array<float, header_fields> values{s.reference_number, s.current_par,   s.cup_col,      s.cup_row,
                                                s.tee_span,         s.tee_first_col, s.tee_start_row};
  for (float v : values) {
    if (!whole(v)) {
      report.problems.push_back("a header value is not a whole number");
      return;
    }
  }
  const auto cup_col = static_cast<int>(s.cup_col), cup_row = static_cast<int>(s.cup_row);
  const auto span = static_cast<int>(s.tee_span), first = static_cast<int>(s.tee_first_col);
  const auto tee_row = static_cast<int>(s.tee_start_row);
  const auto in_course = [](int v) { return v >= first_course_cell && v <= last_course_cell; };
  if (report.par < lowest_par || report.par > highest_par)
    report.problems.push_back("par " + std::to_string(report.par) + " is not 2 to 5");
  if (!in_course(cup_col) || !in_course(cup_row)) {
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) + " is outside columns and rows 1-39");
  } else if (golf::map_at(game, s.cup_col, s.cup_row) == wall_cell) {
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) + " is on a wall");
  }
  if (span < 1) report.problems.push_back("tee span " + std::to_string(span) + " is below 1");
  for (int c = first; c < first + std::min(span, golf::grid_size); ++c) {
    if (!in_course(c) || !in_course(tee_row)) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is outside columns and rows 1-39");
    } else if (golf::map_at(game, static_cast<float>(c), static_cast<float>(tee_row)) != empty_cell) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is not open");
    } else if (c == cup_col && tee_row == cup_row) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is the cup");
    }
  }
}

std::string tenths(double v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", v);
  return text.data();
}

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "1 in 350" for a share of strokes; "none" for none.
std::string one_in(double share) {
  return share > 0 ? "1 in " + std::to_string(std::lround(1 / share)) : std::string("none");
}

std::string boxed_text(const BoxedStroke& b) {
  return "tee " + std::to_string(b.tee_col) + ": " + shots_text(b.shots) + " leaves the ball at " +
         grid_cell_text(b.cell);
}

// A ball boxed in by four wall hits in a row stays on its cell undrawn until the next stroke:
// the player sees it vanish. Rare enough in a good player's strokes, it is only reported.
void check_boxed(HoleReport& report) {
  const HoleStudy& st = *report.study;
  if (st.boxed.empty() || st.boxed_share < boxed_share_allowed) return;
  report.problems.push_back(plural(static_cast<std::size_t>(st.boxed_strokes), "stroke", "strokes") + " from " +
                            plural(st.boxed.size(), "place", "places") + " box the ball in unseen (" +
                            one_in(st.boxed_share) + " of a good player's strokes), as " +
                            boxed_text(st.boxed.front()));
}

void study(const golf::GolfState& hole, StrokeTable& table, HoleReport& report) {
  report.study = study_hole(table, static_cast<int>(hole.tee_first_col), static_cast<int>(hole.tee_span),
                            static_cast<int>(hole.tee_start_row));
  const HoleStudy& st = *report.study;
  if (!st.openings.empty()) {
    const OpeningShot& first = st.openings.front();
    report.problems.push_back(plural(static_cast<std::size_t>(st.opening_strokes), "stroke", "strokes") + " from " +
                              plural(st.openings.size(), "place", "places") + " open the course, as tee " +
                              std::to_string(first.tee_col) + ": " + shots_text(first.shots) + " " + first.what);
  }
  if (!st.dead_cells.empty()) {
    report.problems.push_back(plural(st.dead_cells.size(), "cell", "cells") +
                              " from which the cup cannot be reached, as " + grid_cell_text(st.dead_cells.front()));
  }
  check_boxed(report);
  const long rounded = std::lround(st.estimate);
  if (st.dead_cells.empty() && std::abs(rounded - report.par) > par_leeway) {
    report.problems.push_back("par " + std::to_string(report.par) + " is more than " +
                              plural(par_leeway, "stroke", "strokes") + " from the human estimate " +
                              tenths(st.estimate));
  }
}

void search_hole(const golf::GolfState& hole, StrokeTable& table, HoleReport& report) {
  report.tees = search_tees(hole, table, static_cast<int>(hole.tee_first_col), static_cast<int>(hole.tee_span),
                            static_cast<int>(hole.tee_start_row), report.par + extra_strokes);
  bool all_holed = true;
  for (const TeeResult& t : report.tees) {
    all_holed = all_holed && t.fewest != 0;
    report.fewest = std::max(report.fewest, t.fewest);
  }
  if (!all_holed) {
    report.fewest = 0;
    report.problems.push_back("not holed within par + " + std::to_string(extra_strokes) +
                              " strokes from every tee column");
  } else if (report.fewest > report.par) {
    report.problems.push_back("needs " + std::to_string(report.fewest) + " strokes, above par");
  }
}

void print_label_line(golf::Game& game, int row, const std::string& text) {
  services::locate(game.m, row, 1);
  services::print_text(game.m, text.substr(0, label_width));
}

// The label below the course: the file's name, its par and fewest strokes, and its verdict.
void print_label(golf::Game& game, const HoleReport& report, bool loaded) {
  print_label_line(game, label_row, std::filesystem::path(report.name).filename().string());
  std::string numbers = "NOT LOADED";
  if (loaded) {
    numbers = "REF " + std::to_string(report.reference) + "  PAR " + std::to_string(report.par);
    if (!report.tees.empty()) {
      numbers += report.fewest == 0 ? "  NOT HOLED" : "  FEWEST " + std::to_string(report.fewest);
    }
  }
  print_label_line(game, label_row + 1, numbers);
  int verdict_row = label_row + 2;
  if (report.study) {
    const HoleStudy& st = *report.study;
    std::string human = "HUMAN " + tenths(st.estimate) + "  TEE SPREAD " + tenths(st.spread);
    if (!st.boxed.empty()) {
      // Shorter words make room for the share of strokes that box the ball in, in the label's capitals.
      std::string share = one_in(st.boxed_share);
      std::transform(share.begin(), share.end(), share.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      human = "HUMAN " + tenths(st.estimate) + " SPREAD " + tenths(st.spread) + " BOXED " + share;
    }
    print_label_line(game, verdict_row++, human);
  }
  print_label_line(game, verdict_row, report.ok() ? "OK" : "FAULT: " + report.problems.front());
}

// The hole drawn afresh by the game's loader (the search has rolled balls over the screen),
// with the cup and a ball on every tee cell when the header placed them on the course.
platform::Frame hole_picture(golf::Game& game, CheckerHost& host, const HoleReport& report, bool loaded, bool placed) {
  course_screen(game);
  if (loaded) {
    load_copy(game);
    if (placed) {
      game.state.draw_colour = golf::cup_cell;
      golf::draw_cell(game, game.state.cup_col, game.state.cup_row);
      for (const TeeResult& t : report.tees) {
        golf::put_cell_sprite(game, static_cast<float>(t.col), game.state.tee_start_row, game.state.ball_sprite);
      }
      if (report.study) {
        game.state.draw_colour = boxed_mark_colour;
        for (int cell : report.study->boxed_cells) {
          golf::draw_cell(game, static_cast<float>(cell % golf::grid_size), static_cast<float>(cell / golf::grid_size));
        }
      }
    }
  }
  print_label(game, report, loaded);
  return host.picture(game.m);
}

HoleReport check_hole(golf::Game& game, CheckerHost& host, const LoadFolder& folder, std::string name,
                      const std::variant<std::string, ReadFailure>& read, Pictures pictures) {
  HoleReport report;
  report.name = std::move(name);
  if (const auto* failure = std::get_if<ReadFailure>(&read)) {
    report.problems.push_back("cannot be read: " + failure->why);
  } else {
    report.problems = check_text(std::get<std::string>(read));
  }
  const auto picture = [&](bool loaded, bool placed) {
    if (pictures == Pictures::drawn) report.picture = hole_picture(game, host, report, loaded, placed);
  };
  if (!report.problems.empty()) {
    picture(false, false);
    return report;
  }

  game.state = golf::GolfState{};
  golf::load_sprites(game);
  folder.put_hole(std::get<std::string>(read));
  try {
    load_copy(game);
  } catch (const services::FatalError& e) {
    services::close_all_files(game.m);
    report.problems.push_back("the game's loader stops: " + e.message);
    picture(false, false);
    return report;
  }
  report.reference = static_cast<int>(game.state.reference_number);
  report.par = static_cast<int>(game.state.current_par);
  check_header(game, report);
  const bool placed = report.problems.empty();
  if (placed) {
    // The search and the study read one table of strokes, each stroke rolled once.
    StrokeTable table(game, [&host] { return host.clicks(); });
    search_hole(game.state, table, report);
    study(game.state, table, report);
  }
  picture(true, placed);
  return report;
}

// Checks one hole on a quiet machine of its own, loading it from a private folder.
HoleReport check_one(std::string name, const std::variant<std::string, ReadFailure>& read, Pictures pictures) {
  CheckerHost host;
  const LoadFolder folder;
  services::Session session(host, folder.path());
  golf::Game game(session.machine());
  return check_hole(game, host, folder, std::move(name), read, pictures);
}

}  // namespace

std::string report_line(const HoleReport& report) {
  std::ostringstream line;
  line << report.name;
  if (report.par != 0) line << "  ref " << report.reference << "  par " << report.par;
  if (!report.tees.empty()) {
    line << "  fewest";
    for (const TeeResult& t : report.tees) {
      line << ' ' << t.col << ':' << (t.fewest == 0 ? std::string("-") : std::to_string(t.fewest));
    }
  }
  if (report.study) {
    line << "  human " << tenths(report.study->estimate) << " spread " << tenths(report.study->spread);
  }
  if (report.ok()) {
    line << "  ok";
  } else {
    line << "  FAIL";
    for (const std::string& p : report.problems) line << "; " << p;
  }
  return line.str();
}

std::vector<std::string> shot_lines(const HoleReport& report) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < report.tees.size(); ++i) {
    const TeeResult& t = report.tees[i];
    std::string line = "  tee " + std::to_string(t.col) + ": " +
                       (t.shots.empty() ? "none within " + std::to_string(report.par + extra_strokes) + " strokes"
                                        : shots_text(t.shots));
    if (report.study) line += "  (human " + tenths(report.study->tees[i].strokes) + ")";
    lines.push_back(line);
  }
  if (!report.study) return lines;
  const auto& openings = report.study->openings;
  for (std::size_t i = 0; i < std::min(openings.size(), openings_named); ++i) {
    lines.push_back("  opens the course: tee " + std::to_string(openings[i].tee_col) + ": " +
                    shots_text(openings[i].shots) + " " + openings[i].what);
  }
  if (openings.size() > openings_named) {
    lines.push_back("  opens the course from " + std::to_string(openings.size() - openings_named) + " more places");
  }
  const HoleStudy& st = *report.study;
  if (!st.boxed.empty()) {
    std::string line = "  " + plural(static_cast<std::size_t>(st.boxed_strokes), "stroke boxes", "strokes box") +
                       " the ball in unseen (" + one_in(st.boxed_share) + " of a good player's strokes), left at";
    for (std::size_t i = 0; i < std::min(st.boxed_cells.size(), boxed_cells_named); ++i) {
      line += " " + grid_cell_text(st.boxed_cells[i]);
    }
    if (st.boxed_cells.size() > boxed_cells_named) {
      line += " and " + std::to_string(st.boxed_cells.size() - boxed_cells_named) + " more";
    }
    lines.push_back(line);
  }
  for (std::size_t i = 0; i < std::min(st.boxed.size(), boxed_named); ++i) {
    lines.push_back("  boxes the ball in: " + boxed_text(st.boxed[i]));
  }
  if (st.boxed.size() > boxed_named) {
    lines.push_back("  boxes the ball in from " + std::to_string(st.boxed.size() - boxed_named) + " more places");
  }
  const auto& dead = report.study->dead_cells;
  if (!dead.empty()) {
    std::string line = "  cup lost from";
    for (std::size_t i = 0; i < std::min(dead.size(), dead_cells_named); ++i) {
      line += " " + grid_cell_text(dead[i]);
    }
    if (dead.size() > dead_cells_named) {
      line += " and " + std::to_string(dead.size() - dead_cells_named) + " more";
    }
    lines.push_back(line);
  }
  return lines;
}

HoleReport check_file(const std::filesystem::path& file, Pictures pictures) {
  return check_one(file.string(), read_hole_file(file), pictures);
}

HoleReport check_bytes(std::string name, std::string_view bytes) {
  if (bytes.size() > max_hole_bytes) return check_one(std::move(name), too_large_failure(), Pictures::none);
  return check_one(std::move(name), std::string(bytes), Pictures::none);
}

std::vector<std::filesystem::path> hole_files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (int n = 1; n <= golf::hole_files; ++n) files.push_back(dir / ("HOLE" + std::to_string(n) + ".DAT"));
  return files;
}

}  // namespace tools::hole_check
