// The hole checker: a hole file read safely, its text checked, then loaded with the game's own
// loader on a quiet machine, its header values checked and its fewest strokes searched.
#include "tools/hole_check.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <system_error>
#include <variant>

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
#include "tools/hole_input.h"

namespace tools::hole_check {

namespace {

using golf::state;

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
  void start_tone(const platform::ToneEntry& entry) override { quiet_.start_tone(entry); }
  void stop_tones(platform::Counts at) override { quiet_.stop_tones(at); }
  void hold_after_error() override { quiet_.hold_after_error(); }

  // The picture as drawn so far: a wait hands it to the back end.
  platform::Frame picture() {
    keep_next_ = true;
    services::pause_ms(0);
    return kept_;
  }

 private:
  platform::QuietPlatform quiet_{"the hole checker has no keys to give"};
  bool keep_next_ = false;
  platform::Frame kept_;
};

std::string cell_text(int col, int row) {
  return "(" + std::to_string(col) + "," + std::to_string(row) + ")";
}

// The game's loader reads hole files by number from the program's folder, so each hole goes in
// as HOLE1.DAT in a private folder that the checker's session sees as its current directory.
class LoadFolder {
 public:
  LoadFolder() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("holecheck-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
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

void course_screen() {
  services::set_screen_mode(course_mode, 0);
  services::clear_screen();
  golf::select_course_colours();
}

// Loads the private copy with the game's loader onto a clear course screen and empty map.
void load_copy() {
  state.course_map = {};
  state.current_hole = 1;
  course_screen();
  golf::load_hole(1);
}

bool whole(float v) { return v == static_cast<float>(static_cast<int>(v)); }

void check_header(HoleReport& report) {
  const auto& s = state;
  const std::array<float, header_fields> values{s.reference_number, s.current_par, s.cup_col,
                                                s.cup_row,          s.tee_span,    s.tee_first_col,
                                                s.tee_start_row};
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
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) +
                              " is outside columns and rows 1-39");
  } else if (golf::map_at(s.cup_col, s.cup_row) == wall_cell) {
    report.problems.push_back("cup " + cell_text(cup_col, cup_row) + " is on a wall");
  }
  if (span < 1) report.problems.push_back("tee span " + std::to_string(span) + " is below 1");
  for (int c = first; c < first + std::min(span, golf::grid_size); ++c) {
    if (!in_course(c) || !in_course(tee_row)) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) +
                                " is outside columns and rows 1-39");
    } else if (golf::map_at(static_cast<float>(c), static_cast<float>(tee_row)) != empty_cell) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is not open");
    } else if (c == cup_col && tee_row == cup_row) {
      report.problems.push_back("tee cell " + cell_text(c, tee_row) + " is the cup");
    }
  }
}

void search_hole(HoleReport& report) {
  report.tees = search_tees(static_cast<int>(state.tee_first_col),
                            static_cast<int>(state.tee_span),
                            static_cast<int>(state.tee_start_row), report.par + extra_strokes);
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

void print_label_line(int row, const std::string& text) {
  services::locate(row, 1);
  services::print_text(text.substr(0, label_width));
}

// The label below the course: the file's name, its par and fewest strokes, and its verdict.
void print_label(const HoleReport& report, bool loaded) {
  print_label_line(label_row, std::filesystem::path(report.name).filename().string());
  std::string numbers = "NOT LOADED";
  if (loaded) {
    numbers = "REF " + std::to_string(report.reference) + "  PAR " + std::to_string(report.par);
    if (!report.tees.empty()) {
      numbers += report.fewest == 0 ? "  NOT HOLED" : "  FEWEST " + std::to_string(report.fewest);
    }
  }
  print_label_line(label_row + 1, numbers);
  print_label_line(label_row + 2, report.ok() ? "OK" : "FAULT: " + report.problems.front());
}

// The hole drawn afresh by the game's loader (the search has rolled balls over the screen),
// with the cup and a ball on every tee cell when the header placed them on the course.
platform::Frame hole_picture(CheckerHost& host, const HoleReport& report, bool loaded,
                             bool placed) {
  course_screen();
  if (loaded) {
    load_copy();
    if (placed) {
      state.draw_colour = 1;
      golf::draw_cell(state.cup_col, state.cup_row);
      for (const TeeResult& t : report.tees) {
        golf::put_cell_sprite(static_cast<float>(t.col), state.tee_start_row, state.ball_sprite);
      }
    }
  }
  print_label(report, loaded);
  return host.picture();
}

HoleReport check_hole(CheckerHost& host, const LoadFolder& folder, const std::filesystem::path& file,
                      Pictures pictures) {
  HoleReport report;
  report.name = file.string();
  const auto read = read_hole_file(file);
  if (const auto* failure = std::get_if<ReadFailure>(&read)) {
    report.problems.push_back("cannot be read: " + failure->why);
  } else {
    report.problems = check_text(std::get<std::string>(read));
  }
  const auto picture = [&](bool loaded, bool placed) {
    if (pictures == Pictures::drawn) report.picture = hole_picture(host, report, loaded, placed);
  };
  if (!report.problems.empty()) {
    picture(false, false);
    return report;
  }

  state = golf::GolfState{};
  golf::load_sprites();
  folder.put_hole(std::get<std::string>(read));
  try {
    load_copy();
  } catch (const services::FatalError& e) {
    services::close_all_files();
    report.problems.push_back("the game's loader stops: " + e.message);
    picture(false, false);
    return report;
  }
  report.reference = static_cast<int>(state.reference_number);
  report.par = static_cast<int>(state.current_par);
  check_header(report);
  const bool placed = report.problems.empty();
  if (placed) search_hole(report);
  picture(true, placed);
  return report;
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
  for (const TeeResult& t : report.tees) {
    lines.push_back("  tee " + std::to_string(t.col) + ": " +
                    (t.shots.empty() ? "none within " + std::to_string(report.par + extra_strokes) +
                                           " strokes"
                                     : shots_text(t.shots)));
  }
  return lines;
}

std::vector<std::filesystem::path> hole_files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (int n = 1; n <= golf::hole_files; ++n)
    files.push_back(dir / ("HOLE" + std::to_string(n) + ".DAT"));
  return files;
}

std::vector<HoleReport> check_all(std::span<const std::filesystem::path> files,
                                  Pictures pictures) {
  CheckerHost host;
  const LoadFolder folder;
  services::Session session(host, folder.path());
  std::vector<HoleReport> reports;
  for (const auto& file : files) reports.push_back(check_hole(host, folder, file, pictures));
  return reports;
}

}  // namespace tools::hole_check
