// The journal's bytes: what is written reads back the same, and anything damaged is refused
// with a message that says where.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/journal/journal_format.h"

namespace {

using namespace platform::journal;

// The count of 1 and the file name stay fixed, while query, status and data vary, so a sample can
// carry several answers that differ only in what was asked and what came back.
Record shared(SharedQuery query, std::uint8_t status, std::string data) {
  Record r;
  r.kind = RecordKind::shared_file;
  r.empty_polls = 1;
  r.query = query;
  r.name = "ZARIZ18.DAT";
  r.status = status;
  r.data = std::move(data);
  return r;
}

// Size and checksum are filled in only for `replacing`; for the other kinds they keep their
// defaults. 70000 does not fit in 16 bits, and 0xDEADBEEF has four different bytes with the top
// bit set, so a narrowed size or swapped checksum bytes would show when the record is read back.
Record about(RecordKind kind) {
  Record r;
  r.kind = kind;
  r.name = "ZARIZ18.DAT";
  if (kind == RecordKind::replacing) {
    r.size = 70000;
    r.crc = 0xDEADBEEF;
  }
  return r;
}

// The tests below share this journal and depend on its shape. `finished` must stay last: the cut
// test expects no shortened journal to be finished, and the damage test appends a record after it.
// One header file has no kept contents and the other keeps "hi", which a damage case searches for.
Journal sample() {
  Journal j;
  j.header = {
      "minigolf",
      "1.0",
      {{"HOLE1.DAT", 3, platform::crc32("abc"), std::nullopt}, {"ZARIZ18.DAT", 2, platform::crc32("hi"), "hi"}}};
  // The braces fill the fields by position: kind, empty polls, key, time of day, then the
  // durability answer where one is given.
  j.records.push_back({RecordKind::key, 0, platform::KeyEvent::character(' '), {}});
  j.records.push_back({RecordKind::time_of_day, 300, {}, {23, 59, 59, 99}});
  // 2^40 empty polls do not fit in 32 bits, so a count narrowed on its way through the format
  // would not read back equal.
  j.records.push_back({RecordKind::key, 1ULL << 40, platform::KeyEvent::extended(72), {}});
  j.records.push_back({RecordKind::key, 5, platform::KeyEvent::break_key(), {}});
  j.records.push_back(about(RecordKind::update_begun));
  j.records.push_back(shared(SharedQuery::exists, 1, ""));
  j.records.push_back(shared(SharedQuery::text, 0, "ANN,-3 \r\n"));
  j.records.push_back(shared(SharedQuery::version, 1, "1:2:3:4"));
  j.records.push_back(shared(SharedQuery::set_aside, 0, ""));
  j.records.push_back({RecordKind::files_durable, 2, {}, {}, true});
  j.records.push_back(about(RecordKind::replacing));
  j.records.push_back({RecordKind::files_durable, 0, {}, {}, false});
  j.records.push_back(about(RecordKind::update_ended));
  j.records.push_back({RecordKind::finished, 7, {}, {}});
  return j;
}

// Nothing stands between the parts, so a record's offset is the header's length plus the lengths
// of the records before it. The cut test computes its boundaries that way.
std::string bytes_of(const Journal& j) {
  std::string out = encode_header(j.header);
  for (const auto& r : j.records) out += encode_record(r);
  return out;
}

// Compares the first `count` records, so a shortened journal can be held against the full list.
// Only the size of `got` is checked; `want` must have at least `count` entries. The `start` and
// `end` offsets are left out because records built by hand were never given any.
void expect_same_records(const std::vector<Record>& got, const std::vector<Record>& want, std::size_t count,
                         const std::string& where) {
  ASSERT_EQ(got.size(), count) << where;
  for (std::size_t i = 0; i < count; ++i) {
    const Record& a = got[i];
    const Record& b = want[i];
    const bool same = a.kind == b.kind && a.empty_polls == b.empty_polls && a.key == b.key &&
                      a.time.hours == b.time.hours && a.time.minutes == b.time.minutes &&
                      a.time.seconds == b.time.seconds && a.time.hundredths == b.time.hundredths &&
                      a.durable == b.durable && a.query == b.query && a.name == b.name && a.status == b.status &&
                      a.data == b.data && a.size == b.size && a.crc == b.crc;
    ASSERT_TRUE(same) << where << ": record " << i << " reads otherwise";
  }
}

// A record put together by hand: `body` after its kind and length, the checksum right.
std::string raw_record(std::uint8_t kind, const std::string& body) {
  // The length is written as a single byte, which suits the short bodies used here, 11 bytes at
  // most.
  std::string out(1, static_cast<char>(kind));
  out += static_cast<char>(body.size());
  out += body;
  // The checksum covers kind, length and body, so it has to be taken before its own bytes are
  // appended.
  const std::uint32_t crc = platform::crc32(out);
  // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(crc >> (8 * i) & 0xFF);
  return out;
}

TEST(JournalFormat, WhatIsWrittenReadsBack) {
  const Journal j = sample();
  const std::string bytes = bytes_of(j);
  const Journal back = parse(bytes);
  EXPECT_EQ(back.header, j.header);
  expect_same_records(back.records, j.records, j.records.size(), "whole");
  EXPECT_TRUE(back.finished());
  EXPECT_FALSE(back.torn);
  EXPECT_EQ(back.whole_end, bytes.size());
  EXPECT_EQ(back.records.back().end, bytes.size());
  // Records lie end to end, so the second starts exactly where the first stops.
  EXPECT_EQ(back.records[1].start, back.records[0].end);
  // A run of empty polls costs a few bytes, however long, its length and checksum included.
  EXPECT_LE(encode_record(j.records[2]).size(), 14U);
}

// A journal cut anywhere after its header is one that ends with the whole records before the
// cut, and says it is torn when the cut falls inside a record; cut in its header it is refused.
TEST(JournalFormat, EveryCutEndsOnTheLastWholeRecordOrInTheHeaderIsRefused) {
  const Journal j = sample();
  const std::string whole = bytes_of(j);
  const std::size_t header = encode_header(j.header).size();
  // Entry k is the offset just after k whole records; entry 0 is the end of the header.
  std::vector<std::size_t> record_ends{header};
  for (const auto& r : j.records) record_ends.push_back(record_ends.back() + encode_record(r).size());
  // The full length is left out, so the end mark is missing or incomplete in every cut.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::string cut = whole.substr(0, n);
    if (n < header) {
      try {
        parse(cut);
        ADD_FAILURE() << "a journal cut in its header at byte " << n << " was read";
      } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
      }
      continue;
    }
    const Journal got = parse(cut);
    // `upper_bound` finds the first end beyond n, and one less is the number of whole records.
    // With ends 50, 60 and 75, a cut at 60 gives index 2, so one record and nothing torn; a cut at
    // 59 gives index 1, so no record and a torn one.
    const auto whole_records =
        static_cast<std::size_t>(std::upper_bound(record_ends.begin(), record_ends.end(), n) - record_ends.begin() - 1);
    expect_same_records(got.records, j.records, whole_records, "cut at " + std::to_string(n));
    EXPECT_EQ(got.whole_end, record_ends[whole_records]) << n;
    EXPECT_EQ(got.torn, n != record_ends[whole_records]) << n;
    EXPECT_FALSE(got.finished()) << n;
  }
}

// Every byte of a journal changed, one at a time and in several ways: the journal is refused,
// or it reads as the records it held up to some point (a changed length that reaches past the
// end makes the rest a torn record); never as other records.
TEST(JournalFormat, AChangedByteIsRefusedOrCutsTheJournalNeverChangesIt) {
  const Journal j = sample();
  const std::string whole = bytes_of(j);
  int refused = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // XOR with a nonzero mask always alters the byte: a low bit, a middle bit, the top bit, or all
    // eight.
    for (const unsigned flip : {0x01U, 0x10U, 0x80U, 0xFFU}) {
      std::string changed = whole;
      changed[at] = static_cast<char>(static_cast<unsigned char>(changed[at]) ^ flip);
      Journal got;
      try {
        got = parse(changed);
      } catch (const FormatError&) {
        ++refused;
        continue;
      }
      ASSERT_EQ(got.header, j.header) << "byte " << at;
      ASSERT_TRUE(got.torn) << "byte " << at << " changed and the journal read whole";
      // The count is the parsed journal's own, so any number of surviving records is accepted as
      // long as they match the start of the original.
      expect_same_records(got.records, j.records, got.records.size(), "byte " + std::to_string(at));
    }
  }
  // Without this, the loop would also pass for a parser that never refused anything and merely
  // called every changed journal torn.
  EXPECT_GT(refused, 0);
}

TEST(JournalFormat, DamagedJournalsAreRefusedSayingWhy) {
  const std::string whole = bytes_of(sample());
  const std::string head = encode_header(sample().header);
  const std::size_t first_record = head.size();
  // Overwrites one byte and leaves the stored checksum as it was, unlike `raw_record`, whose
  // checksum is right. The cases built with `raw_record` therefore get past the checksum and are
  // refused for their contents. Their bodies are given explicit lengths because a zero byte would
  // otherwise end the string.
  const auto with = [&](std::size_t at, char value) {
    std::string b = whole;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases{
      {"another file", "#!/bin/sh\necho hi\n", "not a journal"},
      {"a journal of the earlier format", "CGA-GAMES JOURNAL 1\n\x08minigolf", "an earlier build"},
      {"an unknown record", with(first_record, 9), "a record of unknown kind at byte " + std::to_string(first_record)},
      {"a changed byte in a record", with(first_record + 3, 'x'),
       "a record whose checksum does not match at byte " + std::to_string(first_record)},
      {"a changed byte in the header", with(head.find("1.0"), '2'), "a header whose checksum does not match"},
      {"a character key 0", head + raw_record(1, std::string("\x00\x00\x00", 3)), "a character key of code 0"},
      {"a key of no kind", head + raw_record(1, std::string("\x00\x07\x20", 3)), "a key of unknown kind"},
      {"a durability answer of neither", head + raw_record(4, std::string("\x00\x02", 2)),
       "a durability answer other than yes or no"},
      {"a question of no kind", head + raw_record(5, std::string("\x00\x09\x01X\x00\x00", 6)),
       "a question about a file of unknown kind"},
      {"a path for a name", head + raw_record(6, std::string("\x00\x03../", 5)), "not a plain name"},
      {"bytes left over", head + raw_record(3, std::string("\x00\x00", 2)), "bytes left over"},
      {"records after the end", whole + encode_record({RecordKind::key, 0, platform::KeyEvent::character('a'), {}}),
       "records after the end mark"},
      {"an endless number", head + raw_record(1, std::string(11, '\xff')), "a number too large"},
      {"a changed kept file",
       [&] {
         std::string b = whole;
         // The header comes first, so the search finds the kept contents there. "Hi" is as long as
         // "hi", so every length still holds and only a checksum can give the change away.
         b[b.find("hi")] = 'H';
         return b;
       }(),
       "checksum does not match"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.bytes);
      ADD_FAILURE() << c.what << " was read";
    } catch (const FormatError& e) {
      // The expected text is only a part of the message, so the wording around it may change
      // without breaking the case.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
