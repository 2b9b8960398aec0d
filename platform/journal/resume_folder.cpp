#include "platform/journal/resume_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/journal/journal_file.h"

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_new(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

bool sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Writes `bytes` as `name` in `folder` under a private name first, so that the file is never
// seen half written, whatever stops the program.
bool put_in_place(const fs::path& folder, const std::string& name, const std::string& bytes) {
  std::string private_name = (folder / ("." + name + ".resumed-XXXXXX")).string();
  const int fd = ::mkstemp(private_name.data());
  if (fd < 0) return false;
  std::size_t done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  written = written && ::fsync(fd) == 0;
  ::close(fd);
  if (written && std::rename(private_name.c_str(), (folder / name).c_str()) == 0) return true;
  ::unlink(private_name.c_str());
  return false;
}

fs::path listed(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

}  // namespace

ResumeFolder::ResumeFolder(fs::path real, const std::vector<std::string>& holes, const Header& header)
    : real_(listed(real)) {
  std::string pattern = (fs::temp_directory_path() / (header.program + "-resume-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder to replay the game in: " + std::string(std::strerror(errno)));
  }
  path_ = pattern;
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
    throw std::runtime_error(std::string("cannot prepare the replay: ") + e.what());
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw;
  }
  settle();
}

ResumeFolder::~ResumeFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::map<std::string, std::string> ResumeFolder::contents() const {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path_, error)) {
    const std::string name = entry.path().filename().string();
    if (is_hole_file(name) || !entry.is_regular_file(error)) continue;
    files[name] = bytes_of(entry.path());
  }
  return files;
}

void ResumeFolder::settle() { base_ = contents(); }

bool ResumeFolder::bring_over() {
  const auto now = contents();
  bool done = true;
  for (const auto& [name, bytes] : now) {
    const auto was = base_.find(name);
    if (was != base_.end() && was->second == bytes) continue;
    // The player's folder may hold it already: the interrupted run wrote it before it stopped.
    std::error_code error;
    if (fs::is_regular_file(real_ / name, error) && bytes_of(real_ / name) == bytes) continue;
    done = put_in_place(real_, name, bytes) && done;
  }
  for (const auto& [name, bytes] : base_) {
    if (now.contains(name)) continue;
    std::error_code error;
    if (fs::is_regular_file(real_ / name, error) && bytes_of(real_ / name) == bytes) fs::remove(real_ / name, error);
  }
  done = sync_path(real_, O_RDONLY | O_DIRECTORY) && done;
  base_ = now;
  return done;
}

}  // namespace platform::journal
