#pragma once
// The journal of one run of a game: what the host gave the program that can change its course,
// as bytes. A header names the program, its version and the folder's files the run depends on;
// records follow, each saying how many calls for a key found none before the call it is about.
// The header and every record end with their checksum, so that a changed byte anywhere is
// refused, and every record starts with its length, so that a record the writer never finished
// (a full disk, a power cut, a kill in the middle of a write) is told from a damaged one.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/shared_file.h"
#include "platform/time.h"

namespace platform::journal {

// A journal that cannot be read: the message says where and why.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file of the program's folder as the run found it at the start. A hole file is kept by its
// checksum; a file the run reads and rewrites (the board) is kept whole, so that a replay
// starts from the same one.
struct FolderFile {
  std::string name{};
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::optional<std::string> contents;
  friend bool operator==(const FolderFile&, const FolderFile&) = default;
};

struct Header {
  std::string program;
  std::string version;
  std::vector<FolderFile> files;
  friend bool operator==(const Header&, const Header&) = default;
};

enum class RecordKind : std::uint8_t {
  key = 1,            // a call for a key got `key`
  time_of_day = 2,    // the program read the time of day: `time`
  finished = 3,       // the program ended by itself
  files_durable = 4,  // the program asked for its written files to be made durable: `durable`
  shared_file = 5,    // the program learnt `query` of the shared file `name`: `status` and `data`
  update_begun = 6,   // the program took the hold on updating the shared file `name`
  update_ended = 7,   // and let it go
  replacing = 8,      // a new text of `size` bytes and checksum `crc` is about to take the place of `name`
};

using platform::SharedQuery;

struct Record {
  RecordKind kind = RecordKind::key;
  std::uint64_t empty_polls = 0;  // calls for a key that found none, just before this one
  KeyEvent key;
  TimeOfDay time;
  bool durable = true;  // the host's answer to files_durable
  SharedQuery query = SharedQuery::text;
  std::string name{};
  std::uint8_t status = 0;
  std::string data{};
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::size_t end = 0;    // set by parse: the byte just after the record
  std::size_t start = 0;  // set by parse: the record's first byte
};

struct Journal {
  Header header;
  std::vector<Record> records;
  std::size_t whole_end = 0;  // the byte after the header and the last whole record
  bool torn = false;          // whether bytes of a record never finished follow there
  bool finished() const { return !records.empty() && records.back().kind == RecordKind::finished; }
};

// Bounds the reader holds every journal to.
inline constexpr std::size_t longest_journal_bytes = std::size_t{64} << 20;
inline constexpr std::size_t longest_name = 255;
inline constexpr std::size_t most_files = 64;
inline constexpr std::size_t longest_kept_file = std::size_t{1} << 20;
// The most a shared file's text takes in a record: a longer text is kept up to there.
inline constexpr std::size_t longest_shared_text = longest_kept_file;

std::string encode_header(const Header& header);
std::string encode_record(const Record& record);

// Reads a whole journal. A last record cut short is no error: the journal ends before it and
// says it is torn. Throws FormatError for anything that is not a journal: a wrong start, a
// header cut short, a checksum that does not match, a value out of range, anything after the
// end mark, a journal of an earlier format.
Journal parse(std::string_view bytes);

}  // namespace platform::journal
