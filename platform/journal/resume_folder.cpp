#include "platform/journal/resume_folder.h"

#include <cerrno>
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
}

ResumeFolder::~ResumeFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace platform::journal
