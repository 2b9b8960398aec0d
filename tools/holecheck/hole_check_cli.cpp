#include "tools/holecheck/hole_check_cli.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "platform/host_files.h"
#include "tools/holecheck/hole_atlas.h"
#include "tools/holecheck/hole_check_all.h"
#include "tools/replay/small_file.h"

namespace tools::hole_check {

namespace {

namespace fs = std::filesystem;
namespace host = platform::host;

constexpr const char* usage =
    "usage: holecheck [--atlas FILE] FILE|DIR...\n"
    "       holecheck [--atlas FILE] --dir DIR\n";

struct Request {
  std::vector<fs::path> files;
  std::optional<fs::path> atlas;
};

bool is_folder(const fs::path& path) {
  const auto info = host::status(path, host::Links::follow);
  return info && info->kind == host::Kind::folder;
}

// Why a folder's hole files cannot be looked at, when they cannot; one line instead of one
// failure for each of its 36 files.
std::optional<std::string> folder_problem(const fs::path& dir) {
  const auto info = host::status(dir, host::Links::follow);
  if (!info) return info.error().failure == host::Failure::missing ? "no such folder" : info.error().message;
  if (info->kind != host::Kind::folder) return "not a folder";
  if (const auto listable = host::may_list(dir); !listable) return listable.error().message;
  return std::nullopt;
}

// Why the atlas named cannot be written, found before any hole is checked (which takes long):
// a file there already must be a regular file open to writing. One still to be made is made at
// the end.
std::optional<std::string> atlas_problem(const fs::path& atlas) {
  if (!host::status(atlas, host::Links::follow)) return std::nullopt;
  try {
    check_output_file(atlas);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return std::nullopt;
}

struct Refusal {
  std::string message;
  bool show_usage = true;  // the command line itself is wrong, not a folder it names
};

// Fills `request` from the arguments; returns why it cannot be used.
std::optional<Refusal> parse(std::span<const std::string> args, Request& request) {
  const auto add_folder = [&request](const fs::path& dir) -> std::optional<Refusal> {
    if (const auto problem = folder_problem(dir)) return Refusal{dir.string() + ": " + *problem, false};
    for (auto& file : hole_files_in(dir)) request.files.push_back(std::move(file));
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--dir" || arg == "--atlas") {
      if (!has_value) return Refusal{arg + " needs a value"};
      const fs::path value = args[++i];
      if (arg == "--atlas") {
        request.atlas = value;
      } else if (auto problem = add_folder(value)) {
        return problem;
      }
    } else if (arg.starts_with("-")) {
      return Refusal{"unknown option " + arg};
    } else if (is_folder(arg) || arg.ends_with('/')) {
      if (auto problem = add_folder(arg)) return problem;
    } else {
      request.files.emplace_back(arg);
    }
  }
  if (request.files.empty()) return Refusal{"no hole file or folder given"};
  return std::nullopt;
}

}  // namespace

int run_holecheck(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  Request request;
  if (const auto refusal = parse(args, request)) {
    err << "holecheck: " << refusal->message << '\n';
    if (refusal->show_usage) err << usage;
    return status_usage;
  }
  if (request.atlas) {
    if (const auto problem = atlas_problem(*request.atlas)) {
      err << "holecheck: " << *problem << '\n';
      return status_usage;
    }
  }
  const auto pictures = request.atlas ? Pictures::drawn : Pictures::none;
  const std::vector<HoleReport> reports = check_all(request.files, pictures);
  int status = status_good;
  for (const HoleReport& report : reports) {
    out << report_line(report) << '\n';
    for (const std::string& line : shot_lines(report)) out << line << '\n';
    if (!report.ok()) status = status_fault;
  }
  out.flush();
  if (request.atlas) {
    std::vector<platform::Frame> tiles;
    for (const HoleReport& report : reports) tiles.push_back(*report.picture);
    try {
      write_atlas(*request.atlas, tiles);
    } catch (const std::runtime_error& e) {
      err << "holecheck: " << e.what() << '\n';
      return status_usage;
    }
  }
  return status;
}

}  // namespace tools::hole_check
