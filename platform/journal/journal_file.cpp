#include "platform/journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/crc32.h"
#include "platform/descriptor.h"

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// A page has neither threads nor a disk: its journal is a file in memory that the page itself
// stores in the browser.
constexpr bool syncs_in_background = false;
#else
constexpr bool syncs_in_background = true;
#endif

std::runtime_error io_error(const std::string& what, const fs::path& path) {
  return std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

std::string read_open(int fd, const fs::path& path, std::size_t most, bool& more);

// Up to `most` bytes of a regular file, and whether there was more.
std::string read_regular(const fs::path& path, std::size_t most, bool& more) {
  // Without O_NONBLOCK, opening a FIFO that no one writes to would wait for ever.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw io_error("cannot read", path);
  return read_open(fd.get(), path, most, more);
}

std::string read_open(int fd, const fs::path& path, std::size_t most, bool& more) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw io_error("cannot read", path);
  if (S_ISDIR(info.st_mode)) throw std::runtime_error(path.string() + " is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(path.string() + " is not a regular file");
  // The file may grow while it is read: one byte past the bound tells.
  const auto size = static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), most));
  std::string bytes(size + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io_error("cannot read", path);
    }
    got += static_cast<std::size_t>(n);
  }
  more = got > most;
  bytes.resize(std::min(got, most));
  return bytes;
}

}  // namespace

bool among(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return std::equal(n.begin(), n.end(), name.begin(), name.end(),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
  });
}

std::string read_file(const fs::path& path) {
  bool more = false;
  std::string bytes = read_regular(path, longest_journal_bytes, more);
  if (more) throw std::runtime_error(path.string() + " is larger than any journal");
  return bytes;
}

std::vector<FolderFile> folder_files(const fs::path& dir, const ProgramFiles& declared) {
  std::vector<FolderFile> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // The games find a file whose name differs only in case: so is it found here.
    const bool keep = among(declared.kept, name);
    if (!keep && !among(declared.checked, name)) continue;
    if (!entry.is_regular_file(error)) continue;
    bool more = false;
    FolderFile f;
    f.name = name;
    std::string bytes;
    try {
      bytes = read_regular(entry.path(), longest_kept_file, more);
    } catch (const std::runtime_error&) {
      continue;  // a file the game could not read either
    }
    if (more) {
      if (keep) continue;  // too large to carry: the replay starts without it
      f.size = static_cast<std::uint64_t>(entry.file_size(error));
    } else {
      f.size = bytes.size();
    }
    f.crc = crc32(bytes);
    if (keep) f.contents = std::move(bytes);
    files.push_back(std::move(f));
    if (files.size() == most_files) break;
  }
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  return files;
}

std::optional<fs::path> find_in(const fs::path& dir, const std::string& name) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(dir / name, error))) return dir / name;
  const auto upper = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
  };
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
  }
  return std::nullopt;
}

std::string checked_files_mismatch(const std::vector<FolderFile>& journal, const std::vector<FolderFile>& folder,
                                   const ProgramFiles& declared) {
  const auto checked = [&](const std::vector<FolderFile>& files) {
    std::vector<FolderFile> out;
    for (const FolderFile& f : files) {
      if (!f.contents && among(declared.checked, f.name)) out.push_back(f);
    }
    return out;
  };
  const auto was = checked(journal);
  const auto now = checked(folder);
  for (const FolderFile& f : was) {
    const auto it = std::find_if(now.begin(), now.end(), [&](const FolderFile& g) { return g.name == f.name; });
    if (it == now.end()) return f.name + " is missing from the folder";
    if (*it != f) return f.name + " has changed since the game began";
  }
  for (const FolderFile& f : now) {
    const auto it = std::find_if(was.begin(), was.end(), [&](const FolderFile& g) { return g.name == f.name; });
    if (it == was.end()) return f.name + " was not in the folder when the game began";
  }
  return "";
}

Writer::Writer(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {
  if constexpr (syncs_in_background) syncer_ = std::thread([this] { sync_loop(); });
}

Writer::~Writer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (syncer_.joinable()) syncer_.join();
  if (fd_ >= 0) {
    ::fdatasync(fd_);
    ::close(fd_);
  }
}

std::optional<int> hold(const fs::path& path, bool create) {
  // O_APPEND: every record goes to the end, wherever the file was cut before.
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  Descriptor fd(::open(path.c_str(), flags, 0644));
  if (fd.get() < 0) {
    if (errno == ELOOP) throw std::runtime_error(path.string() + " is a link, not a journal");
    throw io_error("cannot keep the journal", path);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw io_error("cannot keep the journal", path);
  if (S_ISDIR(info.st_mode)) throw std::runtime_error(path.string() + " is a folder, not a journal");
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(path.string() + " is not a regular file");
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw io_error("cannot lock the journal", path);
  }
  return fd.release();
}

std::string read_held(int fd, const fs::path& path) {
  bool more = false;
  std::string bytes = read_open(fd, path, longest_journal_bytes, more);
  if (more) throw std::runtime_error(path.string() + " is larger than any journal");
  return bytes;
}

std::vector<fs::path> journal_names(const fs::path& folder, const std::string& name) {
  constexpr int most_games_in_a_folder = 9;
  std::vector<fs::path> names{folder / (name + ".journal")};
  for (int n = 2; n <= most_games_in_a_folder; ++n) {
    names.push_back(folder / (name + "-" + std::to_string(n) + ".journal"));
  }
  return names;
}

std::unique_ptr<Writer> Writer::create(const fs::path& path, const Header& header) {
  const auto fd = hold(path, true);
  if (!fd) throw std::runtime_error(path.string() + " is the journal of a game still running");
  return create(*fd, path, header);
}

std::unique_ptr<Writer> Writer::create(int fd, const fs::path& path, const Header& header) {
  Descriptor held(fd);
  // Cut only once held: a game still running keeps its journal whole.
  if (::ftruncate(held.get(), 0) != 0) throw io_error("cannot write the journal", path);
  auto writer = std::make_unique<Writer>(held.release(), path);
  writer->write_all(encode_header(header));
  return writer;
}

std::unique_ptr<Writer> Writer::append(int fd, const fs::path& path, std::size_t keep) {
  Descriptor held(fd);
  struct stat info {};
  if (::fstat(held.get(), &info) != 0) throw io_error("cannot write the journal", path);
  if (static_cast<std::uintmax_t>(info.st_size) > keep && ::ftruncate(held.get(), static_cast<off_t>(keep)) != 0) {
    throw io_error("cannot write the journal", path);
  }
  return std::make_unique<Writer>(held.release(), path);
}

void Writer::add(const Record& record) { write_all(encode_record(record)); }

void Writer::write_all(const std::string& bytes) {
  if (failed_ || fd_ < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      std::cerr << "cannot write the journal " << path_.string() << ": " << std::strerror(errno)
                << "; the game goes on without it\n";
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  {
    const std::lock_guard lock(mutex_);
    dirty_ = true;
  }
  wake_.notify_one();
}

// Syncs what was written, then rests for the sync period, so that the disk is asked at most
// once a period and a record waits at most one period for it.
void Writer::sync_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return dirty_ || stopping_; });
    if (stopping_) return;
    dirty_ = false;
    lock.unlock();
    ::fdatasync(fd_);
    lock.lock();
    if (wake_.wait_for(lock, sync_period, [this] { return stopping_; })) return;
  }
}

}  // namespace platform::journal
