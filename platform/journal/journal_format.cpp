/*
 * Turns a journal into bytes and back, each value in a fixed order that the reading side follows
 * field by field. encode_header and encode_record build their bytes and with_checksum puts the
 * crc32 behind them; parse takes them apart again through Reader, which keeps the position and
 * throws FormatError. A record in parse passes the checks of its kind, its length and its checksum
 * before read_record_body looks at its fields. A change to put_record_body or encode_header
 * therefore needs the matching change in read_record_body, or in read_file_entry and parse.
 */
#include "platform/journal/journal_format.h"
#include "platform/crc32.h"

#include <array>
#include <limits>

namespace platform::journal {
namespace {

constexpr std::string_view magic = "CGA-GAMES JOURNAL 2\n";
// The first line of the journals of earlier builds, which had no checksums.
constexpr std::string_view first_format_magic = "CGA-GAMES JOURNAL 1\n";
// Far beyond any record but a shared file's text.
constexpr std::size_t longest_record = longest_shared_text + 2 * longest_name + 64;
// The size of what put_u32 appends in with_checksum. A record's length does not count these bytes,
// so parse adds them itself.
constexpr std::size_t checksum_bytes = 4;
// Seven bits a byte: ten bytes hold any 64-bit number.
constexpr int longest_varint = 10;
// A varint can carry up to 2^64 - 1. With counts held to 2^62, the sum of two of them still fits
// in 64 bits.
constexpr std::uint64_t most_empty_polls = std::uint64_t{1} << 62;

// Low seven bits first, with the top bit set on each byte that another follows. 300 (0x12C)
// becomes 0xAC 0x02: 0x2C with the top bit, then 300 >> 7 = 2. Zero still takes one byte.
void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void put_string(std::string& out, std::string_view s) {
  put_varint(out, s.size());
  out += s;
}

void put_u32(std::string& out, std::uint32_t v) {
  // The shift binds tighter than the &, so this picks byte i, least significant first: 0x12345678
  // goes out as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// Takes bytes off the front of the journal; every shortfall or bad value is a FormatError that
// names the byte where it was found.
class Reader {
 public:
  // `start` must not lie past the end of `bytes`: take subtracts the position from the size, and
  // at_end tests for equality. The view is not a copy, so the bytes must outlive the reader.
  Reader(std::string_view bytes, std::size_t start) : bytes_(bytes), at_(start) {}

  bool at_end() const { return at_ == bytes_.size(); }
  std::size_t offset() const { return at_; }

  [[noreturn]] void fail(const std::string& what) const { throw FormatError(what + " at byte " + std::to_string(at_)); }

  std::uint8_t byte(const char* what) {
    if (at_end()) fail(std::string("cut short in ") + what);
    // The cast to an unsigned byte matters where char is signed: a byte of 0x80 or more would
    // otherwise widen to a negative number and spoil the varints and checksums built from it.
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }

  std::uint64_t varint(const char* what) {
    std::uint64_t value = 0;
    for (int i = 0; i < longest_varint; ++i) {
      const std::uint8_t b = byte(what);
      const std::uint64_t part = b & 0x7FU;
      // The tenth byte is shifted by 63, so only its lowest bit fits in 64 bits. A larger part is
      // refused here rather than losing its upper bits in the shift.
      if (i == longest_varint - 1 && part > 1) fail(std::string("a number too large in ") + what);
      value |= part << (7 * i);
      if ((b & 0x80) == 0) return value;
    }
    // Reached when the tenth byte still says that another follows.
    fail(std::string("a number too large in ") + what);
  }

  std::string_view take(std::size_t n, const char* what) {
    // Compares with what is left rather than testing at_ + n, which could wrap around for a huge
    // n.
    if (bytes_.size() - at_ < n) fail(std::string("cut short in ") + what);
    const std::string_view s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }

  std::string string(std::size_t most, const char* what) {
    const std::uint64_t n = varint(what);
    // The length is held to `most` while still 64 bits wide, before it is narrowed to size_t and
    // before anything is copied.
    if (n > most) fail(std::string("too long a ") + what);
    return std::string(take(static_cast<std::size_t>(n), what));
  }

  std::uint32_t u32(const char* what) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte(what)) << (8 * i);
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// A plain name stays within its folder: no separator, and neither "." nor "..". A zero byte is
// refused too, since a C string would end there.
bool valid_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

FolderFile read_file_entry(Reader& in) {
  FolderFile f;
  f.name = in.string(longest_name, "file name");
  if (!valid_name(f.name)) in.fail("a file name that is not a plain name");
  f.size = in.varint("file size");
  f.crc = in.u32("file checksum");
  const std::uint8_t kept = in.byte("file entry");
  if (kept > 1) in.fail("a file entry of unknown kind");
  // Contents are set only for a kept file. An empty kept file thus has an empty string, while a
  // checked file has no contents at all, and its size may be any 64-bit number.
  if (kept == 1) {
    if (f.size > longest_kept_file) in.fail("too large a kept file");
    f.contents = std::string(in.take(static_cast<std::size_t>(f.size), "kept file"));
    // The header's checksum covers whatever was written; this one ties the text to the entry's own
    // crc, so the two cannot disagree in a journal that parse accepts.
    if (crc32(*f.contents) != f.crc) in.fail("a kept file whose checksum does not match");
  }
  return f;
}

KeyEvent read_key(Reader& in) {
  const std::uint8_t kind = in.byte("key");
  const std::uint8_t code = in.byte("key");
  switch (kind) {
    case static_cast<std::uint8_t>(KeyEvent::Kind::character):
      if (code == 0) in.fail("a character key of code 0");
      return KeyEvent::character(code);
    case static_cast<std::uint8_t>(KeyEvent::Kind::extended): return KeyEvent::extended(code);
    // The code is stored although only one value is valid, so that every key takes two bytes
    // whatever its kind.
    case static_cast<std::uint8_t>(KeyEvent::Kind::break_request):
      if (code != KeyEvent::break_key().code) in.fail("a break request of a wrong code");
      return KeyEvent::break_key();
    default: in.fail("a key of unknown kind");
  }
}

TimeOfDay read_time(Reader& in) {
  TimeOfDay t;
  t.hours = in.byte("time of day");
  t.minutes = in.byte("time of day");
  t.seconds = in.byte("time of day");
  t.hundredths = in.byte("time of day");
  // The parts are read as unsigned bytes, so only the upper bounds need a test.
  if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.hundredths > 99) in.fail("a time of day out of range");
  return t;
}

std::string with_checksum(std::string bytes) {
  // The checksum is worked out before put_u32 appends to `bytes`, so it covers everything but
  // itself.
  put_u32(bytes, crc32(bytes));
  return bytes;
}

// The kind is not written here, as encode_record puts it in front of the length. Names and data
// should already be within longest_name and longest_shared_text, the bounds the reading side
// refuses to go past.
void put_record_body(std::string& out, const Record& record) {
  put_varint(out, record.empty_polls);
  switch (record.kind) {
    case RecordKind::key:
      out += static_cast<char>(record.key.kind);
      out += static_cast<char>(record.key.code);
      break;
    case RecordKind::time_of_day:
      for (const int part : {record.time.hours, record.time.minutes, record.time.seconds, record.time.hundredths}) {
        out += static_cast<char>(part);
      }
      break;
    case RecordKind::files_durable: out += static_cast<char>(record.durable ? 1 : 0); break;
    case RecordKind::shared_file:
      out += static_cast<char>(record.query);
      put_string(out, record.name);
      out += static_cast<char>(record.status);
      put_string(out, record.data);
      break;
    case RecordKind::update_begun:
    case RecordKind::update_ended: put_string(out, record.name); break;
    case RecordKind::replacing:
      put_string(out, record.name);
      put_varint(out, record.size);
      put_u32(out, record.crc);
      break;
    case RecordKind::finished: break;
  }
}

// r.kind must be set beforehand, as it decides which fields follow. `in` should end where the body
// ends, so that a field that claims too much fails instead of running into the checksum.
void read_record_body(Reader& in, Record& r) {
  r.empty_polls = in.varint("record");
  if (r.empty_polls > most_empty_polls) in.fail("too many calls in a record");
  switch (r.kind) {
    case RecordKind::key: r.key = read_key(in); break;
    case RecordKind::time_of_day: r.time = read_time(in); break;
    case RecordKind::files_durable: {
      const std::uint8_t answer = in.byte("record");
      if (answer > 1) in.fail("a durability answer other than yes or no");
      r.durable = answer == 1;
      break;
    }
    case RecordKind::shared_file: {
      const std::uint8_t query = in.byte("record");
      if (query < 1 || query > 4) in.fail("a question about a file of unknown kind");
      r.query = static_cast<SharedQuery>(query);
      r.name = in.string(longest_name, "file name");
      if (!valid_name(r.name)) in.fail("a file name that is not a plain name");
      r.status = in.byte("record");
      r.data = in.string(longest_shared_text, "file's text");
      break;
    }
    case RecordKind::update_begun:
    case RecordKind::update_ended:
    case RecordKind::replacing:
      r.name = in.string(longest_name, "file name");
      if (!valid_name(r.name)) in.fail("a file name that is not a plain name");
      if (r.kind == RecordKind::replacing) {
        r.size = in.varint("record");
        r.crc = in.u32("record");
      }
      break;
    case RecordKind::finished: break;
  }
}

}  // namespace

std::string encode_header(const Header& header) {
  std::string out(magic);
  put_string(out, header.program);
  put_string(out, header.version);
  put_varint(out, header.files.size());
  for (const FolderFile& f : header.files) {
    put_string(out, f.name);
    put_varint(out, f.size);
    put_u32(out, f.crc);
    // The contents follow without a length of their own: the reader takes f.size bytes, so the
    // size must be that of the contents or all that follows is read out of step.
    out += static_cast<char>(f.contents ? 1 : 0);
    if (f.contents) out += *f.contents;
  }
  return with_checksum(std::move(out));
}

std::string encode_record(const Record& record) {
  std::string body;
  put_record_body(body, record);
  std::string out(1, static_cast<char>(record.kind));
  // The body is built apart first because its length, itself of varying width, goes before it.
  put_varint(out, body.size());
  out += body;
  return with_checksum(std::move(out));
}

Journal parse(std::string_view bytes) {
  if (bytes.size() > longest_journal_bytes) throw FormatError("larger than any journal");
  if (bytes.substr(0, first_format_magic.size()) == first_format_magic) {
    throw FormatError("a journal of an earlier build, which this one no longer reads");
  }
  if (bytes.substr(0, magic.size()) != magic) {
    // A file that stopped within the first line, an empty one included, is told from one that
    // never was a journal.
    if (magic.substr(0, bytes.size()) == bytes) throw FormatError("cut short in its first line");
    throw FormatError("not a journal (its first line is wrong)");
  }
  Reader in(bytes, magic.size());
  Journal journal;
  journal.header.program = in.string(longest_name, "program name");
  journal.header.version = in.string(longest_name, "version");
  const std::uint64_t files = in.varint("file count");
  if (files > most_files) in.fail("too many files");
  for (std::uint64_t i = 0; i < files; ++i) journal.header.files.push_back(read_file_entry(in));
  // Noted before u32 moves the reader on, as the checksum covers the bytes from the first line up
  // to here.
  const std::size_t header_end = in.offset();
  if (in.u32("header's checksum") != crc32(bytes.substr(0, header_end))) {
    throw FormatError("a header whose checksum does not match at byte " + std::to_string(header_end));
  }
  // A journal with no whole record yet still ends after its header.
  journal.whole_end = in.offset();
  while (!in.at_end()) {
    const std::size_t start = in.offset();
    const auto fail_at_start = [&](const std::string& what) -> void {
      throw FormatError(what + " at byte " + std::to_string(start));
    };
    // Tested before the kind is read, so even a torn record after the end mark is refused.
    if (journal.finished()) fail_at_start("records after the end mark");
    // A record whose bytes run past the end was never finished by its writer: the journal ends
    // before it. Its length is checked first, so that a damaged length is not taken for that.
    const auto torn = [&] {
      // whole_end stays at the end of the last whole record, or of the header, which is where
      // run_journalled has the writer go on.
      journal.torn = true;
      return journal;
    };
    Record r;
    const std::uint8_t kind = in.byte("record");
    if (kind < 1 || kind > 8) fail_at_start("a record of unknown kind");
    r.kind = static_cast<RecordKind>(kind);
    std::uint64_t length = 0;
    try {
      length = in.varint("record");
    } catch (const FormatError&) {
      // varint throws both when the bytes run out and when the number is too large. With nothing
      // left to read, the length counts as cut short by the writer; otherwise the error stands.
      if (in.at_end()) return torn();
      throw;
    }
    if (length > longest_record) fail_at_start("too long a record");
    const std::size_t body_start = in.offset();
    // The length is already bounded, so adding the checksum's bytes cannot wrap.
    if (bytes.size() - body_start < length + checksum_bytes) return torn();
    const std::size_t body_end = body_start + static_cast<std::size_t>(length);
    // Both this reader and the one for the body start from the journal's first byte, so that the
    // offsets in their messages are those of the whole file.
    Reader check(bytes.substr(0, body_end + checksum_bytes), body_end);
    if (check.u32("record's checksum") != crc32(bytes.substr(start, body_end - start))) {
      fail_at_start("a record whose checksum does not match");
    }
    Reader body(bytes.substr(0, body_end), body_start);
    read_record_body(body, r);
    // The length and the fields must agree exactly: a body longer than its kind needs is refused,
    // even with a matching checksum.
    if (!body.at_end()) body.fail("bytes left over in a record");
    in = Reader(bytes, body_end + checksum_bytes);
    // A time of day after no empty polls has a body of five bytes. Starting at byte 100, its body
    // runs from 102 to 107, and with four bytes of checksum the record ends at 111, where the next
    // one starts.
    r.start = start;
    r.end = in.offset();
    journal.whole_end = r.end;
    journal.records.push_back(std::move(r));
  }
  return journal;
}

}  // namespace platform::journal
