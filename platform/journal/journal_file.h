#pragma once
// The journal on disk: read back whole and checked, or written as the game goes, one write(2)
// a record so that a killed process loses nothing, and synced to the disk at most two seconds
// after a record, so that a power cut loses no more than that.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host_files.h"
#include "platform/journal/journal_format.h"

namespace platform::journal {

// How long a record may wait for its sync to the disk.
inline constexpr auto sync_period = std::chrono::seconds(2);

// The bytes of the journal at `path`. Throws std::runtime_error naming the file when it is not a
// regular file (a folder, a FIFO or a device is never opened for reading in a way that blocks)
// or is larger than any journal.
std::string read_file(const std::filesystem::path& path);

// The files of its folder whose text can change a program's course, as the program declares
// them: the journal keeps those it only reads (minigolf's hole files) by their checksums, so
// that a resume after one changed is refused, and carries those it reads and rewrites (the
// board) whole, so that a replay starts from the same text. A file it does not name is no part
// of its run.
struct ProgramFiles {
  std::vector<std::string> checked{};
  std::vector<std::string> kept{};
};

// Whether `name` is one of `names`, or differs from one only in the case of letters, as the
// games find their files.
bool among(const std::vector<std::string>& names, std::string_view name);

// The files of `dir` that `files` names, as the run found them: those checked by their
// checksums, those kept whole.
std::vector<FolderFile> folder_files(const std::filesystem::path& dir, const ProgramFiles& files);

// The file of `dir` named `name`, or one whose name differs only in the case of letters, as the
// games find it; nothing when there is none.
std::optional<std::filesystem::path> find_in(const std::filesystem::path& dir, const std::string& name);

// Why the checked files of `folder` are not the ones the journal was written with, or "" when
// they are. Of the journal's files only those `files` checks count: a journal of an earlier
// build may hold the checksums of files the program never reads.
std::string checked_files_mismatch(const std::vector<FolderFile>& journal, const std::vector<FolderFile>& folder,
                                   const ProgramFiles& files);

// The journal file at `path`, opened without following a link or waiting on a FIFO, a regular
// file only, and locked for as long as it stays open, so that one running game keeps one
// journal. Nothing when another running game holds it; std::runtime_error saying why when it
// cannot be kept (a FIFO, a folder, a read-only folder, no such file and `create` false).
std::optional<host::File> hold(const std::filesystem::path& path, bool create);
// The bytes of the journal `hold` opened, checked as read_file does.
std::string read_held(const host::File& file, const std::filesystem::path& path);

// The journals a program `name` may keep in `folder`: NAME.journal for the first game running
// there, NAME-2.journal ... for the games running beside it.
std::vector<std::filesystem::path> journal_names(const std::filesystem::path& folder, const std::string& name);

class Writer {
 public:
  // Starts a new journal at `path` with `header` (a journal already there is replaced), holding
  // it. Throws std::runtime_error when it cannot be kept or another game holds it.
  static std::unique_ptr<Writer> create(const std::filesystem::path& path, const Header& header);
  // The same on a journal that `hold` opened, which the writer owns from here.
  static std::unique_ptr<Writer> create(host::File held, const std::filesystem::path& path, const Header& header);
  // Goes on with the journal `held` from byte `keep` on: what follows (a record never
  // finished, an update to be made again) goes.
  static std::unique_ptr<Writer> append(host::File held, const std::filesystem::path& path, std::size_t keep);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Writes the record at once. A failing disk is said once on standard error; the game goes on.
  void add(const Record& record);

  Writer(host::File file, std::filesystem::path path);

 private:
  void write_all(const std::string& bytes);
  void sync_loop();

  host::File file_;
  std::filesystem::path path_;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool dirty_ = false;
  bool stopping_ = false;
  std::thread syncer_;
};

}  // namespace platform::journal
