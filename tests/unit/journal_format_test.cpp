// The journal's bytes: what is written reads back the same, and anything damaged is refused
// with a message that says where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/journal/journal_format.h"

namespace {

using namespace platform::journal;

Journal sample() {
  Journal j;
  j.header = {
      "minigolf",
      "1.0",
      {{"HOLE1.DAT", 3, platform::crc32("abc"), std::nullopt}, {"ZARIZ18.DAT", 2, platform::crc32("hi"), "hi"}}};
  j.records.push_back({RecordKind::key, 0, platform::KeyEvent::character(' '), {}});
  j.records.push_back({RecordKind::time_of_day, 300, {}, {23, 59, 59, 99}});
  j.records.push_back({RecordKind::key, 1ULL << 40, platform::KeyEvent::extended(72), {}});
  j.records.push_back({RecordKind::key, 5, platform::KeyEvent::break_key(), {}});
  j.records.push_back({RecordKind::files_durable, 2, {}, {}, true});
  j.records.push_back({RecordKind::files_durable, 0, {}, {}, false});
  j.records.push_back({RecordKind::finished, 7, {}, {}});
  return j;
}

std::string bytes_of(const Journal& j) {
  std::string out = encode_header(j.header);
  for (const auto& r : j.records) out += encode_record(r);
  return out;
}

TEST(JournalFormat, WhatIsWrittenReadsBack) {
  const Journal j = sample();
  const Journal back = parse(bytes_of(j));
  EXPECT_EQ(back.header, j.header);
  ASSERT_EQ(back.records.size(), j.records.size());
  for (std::size_t i = 0; i < j.records.size(); ++i) {
    EXPECT_EQ(back.records[i].kind, j.records[i].kind);
    EXPECT_EQ(back.records[i].empty_polls, j.records[i].empty_polls);
    EXPECT_EQ(back.records[i].key, j.records[i].key);
    EXPECT_EQ(back.records[i].time.hundredths, j.records[i].time.hundredths);
    EXPECT_EQ(back.records[i].durable, j.records[i].durable) << i;
  }
  EXPECT_TRUE(back.finished());
  // A run of empty polls costs a few bytes, however long.
  EXPECT_LE(encode_record(j.records[2]).size(), 9U);
}

TEST(JournalFormat, EveryCutIsRefusedOrEndsOnAWholeRecord) {
  const std::string whole = bytes_of(sample());
  const std::size_t header = encode_header(sample().header).size();
  std::vector<std::size_t> record_ends{header};
  for (const auto& r : sample().records) record_ends.push_back(record_ends.back() + encode_record(r).size());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::string cut = whole.substr(0, n);
    const bool on_a_record = std::find(record_ends.begin(), record_ends.end(), n) != record_ends.end();
    if (on_a_record) {
      EXPECT_NO_THROW(parse(cut)) << n;
      EXPECT_FALSE(parse(cut).finished()) << n;
    } else {
      try {
        parse(cut);
        ADD_FAILURE() << "a journal cut at byte " << n << " was read";
      } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(JournalFormat, DamagedJournalsAreRefusedSayingWhy) {
  const std::string whole = bytes_of(sample());
  const std::size_t first_record = encode_header(sample().header).size();
  std::size_t first_durable = first_record;
  for (const auto& r : sample().records) {
    if (r.kind == RecordKind::files_durable) break;
    first_durable += encode_record(r).size();
  }
  const auto with = [&](std::size_t at, char value) {
    std::string b = whole;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases{
      {"another file", "#!/bin/sh\necho hi\n", "not a journal"},
      {"an unknown record", with(first_record, 9), "a record of unknown kind at byte"},
      {"a character key 0", with(first_record + 3, 0), "a character key of code 0"},
      {"a key of no kind", with(first_record + 2, 7), "a key of unknown kind"},
      {"a durability answer of neither", with(first_durable + 2, 2), "a durability answer other than yes or no"},
      {"records after the end", whole + encode_record({RecordKind::key, 0, platform::KeyEvent::character('a'), {}}),
       "records after the end mark"},
      {"an endless number", whole.substr(0, first_record) + std::string(1, '\x01') + std::string(11, '\xff'),
       "a number too large"},
      {"a changed kept file",
       [&] {
         std::string b = whole;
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
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
