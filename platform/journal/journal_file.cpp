/*
 * Reads journals and the files of a game folder within size limits, and writes a journal as the
 * game goes on. hold() opens and locks it; create() or append() cuts it to length and gives it to
 * a Writer. Writer::write_all() appends on the caller's thread and raises dirty_, which the
 * background thread in sync_loop() answers with a sync; mutex_ guards dirty_ and stopping_.
 * Failing to open, lock or cut throws, but a failed write only ends the journal.
 */
#include "platform/journal/journal_file.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/crc32.h"
#include "platform/host_files.h"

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

std::runtime_error io_error(const std::string& what, const fs::path& path, const host::FileError& error) {
  return std::runtime_error(what + " " + path.string() + ": " + error.message);
}

// Up to `most` bytes of the regular file open as `file`, and whether that was all.
host::Start read_open(const host::File& file, const fs::path& path, std::size_t most) {
  auto start = host::read_start(file, most);
  if (!start) throw io_error("cannot read", path, start.error());
  return std::move(*start);
}

// Up to `most` bytes of a regular file, and whether that was all.
host::Start read_regular(const fs::path& path, std::size_t most) {
  const auto file = host::open(path, {});
  if (!file) {
    if (file.error().failure == host::Failure::folder) {
      throw std::runtime_error(path.string() + " is a folder, not a file");
    }
    if (host::not_a_file(file.error().failure)) throw std::runtime_error(path.string() + " is not a regular file");
    throw io_error("cannot read", path, file.error());
  }
  return read_open(*file, path, most);
}

}  // namespace

// The lengths must agree too: "Board.dat" matches "BOARD.DAT" but not "BOARD.DA".
bool among(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return std::equal(n.begin(), n.end(), name.begin(), name.end(),
                      [](unsigned char a, unsigned char b) { return std::toupper(a) == std::toupper(b); });
  });
}

std::string read_file(const fs::path& path) {
  host::Start start = read_regular(path, longest_journal_bytes);
  if (!start.whole) throw std::runtime_error(path.string() + " is larger than any journal");
  return std::move(start.bytes);
}

// A folder that cannot be opened gives an empty list, as the iterator is then at its end from the
// start. Only kept files get contents, and checked_files_mismatch() tells them apart by that.
std::vector<FolderFile> folder_files(const fs::path& dir, const ProgramFiles& declared) {
  std::vector<FolderFile> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // The games find a file whose name differs only in case: so is it found here.
    const bool keep = among(declared.kept, name);
    if (!keep && !among(declared.checked, name)) continue;
    if (!entry.is_regular_file(error)) continue;
    FolderFile f;
    f.name = name;
    host::Start start;
    try {
      start = read_regular(entry.path(), longest_kept_file);
    } catch (const std::runtime_error&) {
      continue;  // a file the game could not read either
    }
    std::string& bytes = start.bytes;
    if (!start.whole) {
      if (keep) continue;  // too large to carry: the replay starts without it
      // Only the first longest_kept_file bytes were read, so the size has to come from the entry;
      // the crc below covers just that first part.
      f.size = static_cast<std::uint64_t>(entry.file_size(error));
    } else {
      f.size = bytes.size();
    }
    // Has to come before the move into contents, which leaves bytes with an unspecified value.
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
  // The exact spelling wins where names that differ only in case can stand side by side.
  // symlink_status looks at the link itself, so a link whose target is gone is found too.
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

// Returns an empty string when the checked files agree, else the first difference found. The first
// loop finds files gone or changed, the second those added. Kept files are left out by their
// contents.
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

Writer::Writer(host::File file, fs::path path) : file_(std::move(file)), path_(std::move(path)) {
  // The thread captures this, so the Writer must stay at one address while it runs; the factories
  // build it behind a unique_ptr.
  if constexpr (syncs_in_background) syncer_ = std::thread([this] { sync_loop(); });
}

Writer::~Writer() {
  {
    // Set under the mutex, so that the thread cannot test its condition, miss the change and sleep
    // through the notify. The sync after the join covers records the thread left with dirty_ still
    // set.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (syncer_.joinable()) syncer_.join();
  if (file_.is_open()) (void)host::sync_data(file_);
}

std::optional<host::File> hold(const fs::path& path, bool create) {
  // Appending: every record goes to the end, wherever the file was cut before.
  const host::OpenMode mode{host::Access::read_write, create ? host::Create::if_missing : host::Create::never,
                            host::Links::refuse, true, host::NewFile::owner_writes};
  auto file = host::open(path, mode);
  if (!file) {
    const host::Failure failure = file.error().failure;
    if (failure == host::Failure::link) throw std::runtime_error(path.string() + " is a link, not a journal");
    // A folder is refused by the open itself, in the system's words.
    if (host::not_a_file(failure) && failure != host::Failure::folder) {
      throw std::runtime_error(path.string() + " is not a regular file");
    }
    throw io_error("cannot keep the journal", path, file.error());
  }
  const auto lock = host::try_lock(*file);
  if (!lock) throw io_error("cannot lock the journal", path, lock.error());
  // A lock held elsewhere is the one case that returns nothing; the other failures throw.
  if (*lock == host::Lock::busy) return std::nullopt;
  return std::move(*file);
}

// Reads through the file already held rather than opening the path again, which could by then name
// another file.
std::string read_held(const host::File& file, const fs::path& path) {
  host::Start start = read_open(file, path, longest_journal_bytes);
  if (!start.whole) throw std::runtime_error(path.string() + " is larger than any journal");
  return std::move(start.bytes);
}

// For the name "cup" these are cup.journal, then cup-2.journal up to cup-9.journal, nine in all,
// whether or not they exist.
std::vector<fs::path> journal_names(const fs::path& folder, const std::string& name) {
  constexpr int most_games_in_a_folder = 9;
  std::vector<fs::path> names{folder / (name + ".journal")};
  for (int n = 2; n <= most_games_in_a_folder; ++n) {
    names.push_back(folder / (name + "-" + std::to_string(n) + ".journal"));
  }
  return names;
}

std::unique_ptr<Writer> Writer::create(const fs::path& path, const Header& header) {
  auto held = hold(path, true);
  if (!held) throw std::runtime_error(path.string() + " is the journal of a game still running");
  return create(std::move(*held), path, header);
}

std::unique_ptr<Writer> Writer::create(host::File held, const fs::path& path, const Header& header) {
  // Cut only once held: a game still running keeps its journal whole.
  if (const auto cut = host::truncate(held, 0); !cut) throw io_error("cannot write the journal", path, cut.error());
  auto writer = std::make_unique<Writer>(std::move(held), path);
  // A header that cannot be written does not throw: failed_ is set, and the Writer returned
  // ignores every record.
  writer->write_all(encode_header(header));
  return writer;
}

std::unique_ptr<Writer> Writer::append(host::File held, const fs::path& path, std::size_t keep) {
  const auto info = host::status(held);
  if (!info) throw io_error("cannot write the journal", path, info.error());
  // With 1000 bytes in the file and keep 940, the last 60 go and the next record starts at 940. A
  // file no longer than keep is left alone.
  if (info->size > keep) {
    if (const auto cut = host::truncate(held, keep); !cut)
      throw io_error("cannot write the journal", path, cut.error());
  }
  return std::make_unique<Writer>(std::move(held), path);
}

void Writer::add(const Record& record) { write_all(encode_record(record)); }

void Writer::write_all(const std::string& bytes) {
  // After one failed write nothing more is added, as the file may now end in part of a record.
  if (failed_ || !file_.is_open()) return;
  if (const auto written = host::write_all(file_, bytes); !written) {
    failed_ = true;
    host::write_error_line("cannot write the journal " + path_.string() + ": " + written.error().message +
                           "; the game goes on without it");
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    // Raised after the write: raised earlier, the thread could clear it and sync before the bytes
    // reached the file, leaving them to wait for a later sync.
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
    // Cleared before the sync, so that a record written meanwhile raises it again and gets its own
    // sync. The mutex is let go so that write_all() can take it while the disk works.
    dirty_ = false;
    lock.unlock();
    (void)host::sync_data(file_);
    lock.lock();
    // Watches stopping_ alone: the notify for a new record does not cut the rest short, but
    // closing the Writer does.
    if (wake_.wait_for(lock, sync_period, [this] { return stopping_; })) return;
  }
}

}  // namespace platform::journal
