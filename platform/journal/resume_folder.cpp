#include "platform/journal/resume_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/journal/journal_file.h"

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

bool write_new(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

fs::path listed(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// The file inside a replay folder that its resume holds locked for as long as it runs.
constexpr const char* held_name = ".held";
constexpr std::size_t unique_letters = 6;
// A folder without its held file is a resume's between making it and holding it, or an old one.
constexpr auto unheld_grace = std::chrono::minutes(1);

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
  const int fd = ::open((dir / held_name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const auto written = fs::last_write_time(dir, error);
    return !error && fs::file_time_type::clock::now() - written > unheld_grace;
  }
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Removes the replay folders of `program` that resumes killed on the way left behind.
void remove_abandoned(const fs::path& base, const std::string& program) {
  const std::string prefix = program + "-resume-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + unique_letters || name.rfind(prefix, 0) != 0) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
    if (abandoned(entry.path())) fs::remove_all(entry.path(), error);
  }
}

}  // namespace

ResumeFolder::ResumeFolder(fs::path real, const std::vector<std::string>& holes, const Header& header)
    : real_(listed(real)) {
  const fs::path base = base_folder();
  remove_abandoned(base, header.program);
  std::string pattern = (base / (header.program + "-resume-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder to replay the game in: " + std::string(std::strerror(errno)));
  }
  path_ = pattern;
  held_ = ::open((path_ / held_name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (held_ >= 0) ::flock(held_, LOCK_EX | LOCK_NB);
  try {
    for (const std::string& name : holes) fs::copy_file(real_ / name, path_ / name);
    for (const FolderFile& f : header.files) {
      if (f.contents && !write_new(path_ / f.name, *f.contents)) {
        throw std::runtime_error("cannot write " + (path_ / f.name).string());
      }
    }
  } catch (const fs::filesystem_error& e) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (held_ >= 0) ::close(held_);
    throw std::runtime_error(std::string("cannot prepare the replay: ") + e.what());
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (held_ >= 0) ::close(held_);
    throw;
  }
}

ResumeFolder::~ResumeFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (held_ >= 0) ::close(held_);
}

}  // namespace platform::journal
