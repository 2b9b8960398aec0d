#include "platform/journal/resume_folder.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/host_files.h"
#include "platform/journal/journal_file.h"

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

// A file of the freshly made replay folder: nothing else is there to overwrite.
bool write_new(const fs::path& path, const std::string& bytes) {
  auto file = host::open(path, host::OpenMode{host::Access::write, host::Create::only_new, host::Links::refuse});
  if (!file) return false;
  const bool written = static_cast<bool>(host::write_all(*file, bytes));
  return static_cast<bool>(file->close()) && written;
}

fs::path listed(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// The file inside a replay folder that its resume holds locked for as long as it runs.
constexpr const char* held_name = ".held";
constexpr std::size_t unique_letters = 6;
// A folder without its held file is a resume's between making it and holding it, or an old one.
constexpr auto unheld_grace = std::chrono::minutes(1);
// Far above any hole file the game reads, so that only something that is not one is refused.
constexpr std::size_t most_hole_bytes = std::size_t{1} << 20;

// The user's runtime folder, which the system empties at logout, else the temporary folder.
fs::path base_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  if (runtime != nullptr && fs::path(runtime).is_absolute() && fs::is_directory(runtime, error)) return runtime;
  return fs::temp_directory_path();
}

// Whether the replay folder `dir` belongs to no running resume.
bool abandoned(const fs::path& dir) {
  std::error_code error;
  const auto held = host::open(dir / held_name, {host::Access::read, host::Create::never, host::Links::refuse});
  if (!held) {
    const auto written = fs::last_write_time(dir, error);
    return !error && fs::file_time_type::clock::now() - written > unheld_grace;
  }
  const auto lock = host::try_lock(*held);
  return lock && *lock == host::Lock::taken;
}

// Removes the replay folders of `program` that resumes killed on the way left behind.
void remove_abandoned(const fs::path& base, const std::string& program) {
  const std::string prefix = program + "-resume-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + unique_letters || name.rfind(prefix, 0) != 0) continue;
    const auto info = host::status(entry.path(), host::Links::refuse);
    if (!info || info->kind != host::Kind::folder || !info->owned_by_user) continue;
    if (abandoned(entry.path())) fs::remove_all(entry.path(), error);
  }
}

}  // namespace

ResumeFolder::ResumeFolder(fs::path real, const std::vector<std::string>& holes, const Header& header)
    : real_(listed(real)) {
  const fs::path base = base_folder();
  remove_abandoned(base, header.program);
  auto made = host::make_private_folder(base, header.program + "-resume-");
  if (!made) throw std::runtime_error("cannot make a folder to replay the game in: " + made.error().message);
  path_ = std::move(*made);
  constexpr host::OpenMode held_mode{host::Access::read_write, host::Create::only_new, host::Links::refuse, false,
                                     host::NewFile::owner_only};
  if (auto held = host::open(path_ / held_name, held_mode)) {
    (void)host::try_lock(*held);
    held_ = std::move(*held);
  }
  try {
    for (const std::string& name : holes) {
      // Read and written through the host's files: the library's own copy would bring its file
      // streams, and with them the whole locale library, into the page's code.
      const auto bytes = host::read_bounded(real_ / name, most_hole_bytes);
      if (!bytes) throw std::runtime_error("cannot prepare the replay: " + name + ": " + bytes.error().message);
      if (!write_new(path_ / name, *bytes)) throw std::runtime_error("cannot write " + (path_ / name).string());
    }
    for (const FolderFile& f : header.files) {
      if (f.contents && !write_new(path_ / f.name, *f.contents)) {
        throw std::runtime_error("cannot write " + (path_ / f.name).string());
      }
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw;
  }
}

ResumeFolder::~ResumeFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  (void)held_.close();
}

std::variant<std::unique_ptr<ResumeFolder>, std::string> replay_folder_for(const fs::path& folder,
                                                                           const ProgramFiles& files,
                                                                           const Header& header) {
  const auto found = folder_files(folder.empty() ? fs::path(".") : folder, files);
  if (auto why = checked_files_mismatch(header.files, found, files); !why.empty()) return why;
  std::vector<std::string> checked;
  for (const auto& f : found) {
    if (!f.contents) checked.push_back(f.name);
  }
  std::unique_ptr<ResumeFolder> replay;
  try {
    replay = std::make_unique<ResumeFolder>(folder, checked, header);
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  }
  // The checked files may have changed between the check and the copy.
  if (auto why = checked_files_mismatch(header.files, folder_files(replay->path(), {files.checked, {}}), files);
      !why.empty()) {
    return why;
  }
  return replay;
}

}  // namespace platform::journal
