// A game's link: the deflate reader on streams of each block kind and on damaged ones, the
// link's contents read back as they were written, refusals in one sentence, and the desktop's
// replay of a link giving the outputs its journal gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "golf/flow.h"
#include "platform/headless/headless.h"
#include "platform/journal/inflate.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_link.h"
#include "platform/journal/recorder.h"
#include "services/session.h"
#include "support/test_support.h"
#include "tools/replay/replay_core_script.h"
#include "tools/replay/replay_journal.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using journal::inflate_raw;

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Thirty lines of a hole file's shape: varied enough that a deflater codes them with a dynamic
// block of its own codes.
std::string hole_like_text() {
  std::string text;
  for (int i = 0; i < 30; ++i) {
    text += std::to_string(301 + i) + ',' + std::to_string(i * 7 % 40) + ',' + std::to_string(i * 13 % 40) + ',' +
            std::to_string(i * 3 % 40) + ",1," + std::to_string(i * 11 % 40) + ',' + std::to_string(i % 9) + "\r\n";
  }
  return text;
}

// `bytes` as stored deflate blocks, the last one final: a stream any reader must take.
std::string stored_deflate(std::string_view bytes) {
  constexpr std::size_t most_block = 65535;
  std::string out;
  do {
    const auto part = bytes.substr(0, most_block);
    bytes.remove_prefix(part.size());
    const auto n = static_cast<unsigned>(part.size());
    out.push_back(bytes.empty() ? '\x01' : '\x00');
    for (const unsigned v : {n, n ^ 0xFFFFU}) {
      out.push_back(static_cast<char>(v & 0xFFU));
      out.push_back(static_cast<char>(v >> 8));
    }
    out += part;
  } while (!bytes.empty());
  return out;
}

std::string to_base64url(std::string_view bytes) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<std::uint8_t>(c);
    held += 8;
    while (held >= 6) {
      held -= 6;
      out.push_back(alphabet[(bits >> held) & 63U]);
    }
  }
  if (held > 0) out.push_back(alphabet[(bits << (6 - held)) & 63U]);
  return out;
}

// A fixed-code block of one 'z' and `matches` matches of 258 bytes each one back: a few bytes
// that inflate to a great many.
std::string many_matches(int matches) {
  std::string out;
  std::uint32_t bits = 0;
  int held = 0;
  const auto put = [&](std::uint32_t value, int count) {  // least significant bit first
    bits |= value << held;
    held += count;
    while (held >= 8) {
      out.push_back(static_cast<char>(bits & 0xFFU));
      bits >>= 8;
      held -= 8;
    }
  };
  const auto code = [&](std::uint32_t value, int count) {  // a Huffman code, most significant bit first
    for (int i = count - 1; i >= 0; --i) put((value >> i) & 1U, 1);
  };
  put(1, 1);
  put(1, 2);
  code(0x30 + 'z', 8);
  for (int i = 0; i < matches; ++i) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  code(0, 7);  // the end of the block
  put(0, 7);
  return out;
}

std::string link_text(const journal::Link& link) {
  return std::string(journal::link_key) + to_base64url(stored_deflate(journal::encode_link_contents(link)));
}

TEST(Inflate, ReadsEachKindOfBlock) {
  // Written by a common deflater: a dynamic block, a fixed block with a match, a stored block.
  EXPECT_EQ(inflate_raw(from_hex("2591490ec3300c03ef05fa131e2cc9ebff3f568e8a184ec048f450ae111afdf4fbfba9913a8a5259092f"
                                 "247f4fe5d6b696a944b310aaa767ad5c8eb6945791bd3435d1b6caf2522c0c9716e251aa5c7a31b42fda"
                                 "c52a70b5e1d141b3b2959315babad662288b823c18be86765f39c2e8bd37c4ecb2020f53b01d6caa362b"
                                 "c004dbd9dcff081394830dededacf8cda60665918624aba1e3a81230dc7633bbcd46f91f1e900dfd3c3b"
                                 "db7014c161cec1981d821caf89dd65f5bffe9f88898b3324312a9a9954d39ed957d2c83d231f94c4b033"
                                 "c8e6bd1016315c00332d6428627803da07f818d049b29bd95769ab8a9e9d219bf93139df2c76b7993dec"
                                 "e2372908fefdfc00"),
                        1 << 20),
            hole_like_text());
  EXPECT_EQ(inflate_raw(from_hex("4b4c4a4e842100"), 100), "abcabcabcabc");
  EXPECT_EQ(inflate_raw(from_hex("010500faff706c61696e"), 100), "plain");
  const std::string long_text(200000, 'x');
  EXPECT_EQ(inflate_raw(stored_deflate(long_text), long_text.size()), long_text);
  EXPECT_EQ(inflate_raw(many_matches(10), 2581), std::string(2581, 'z'));
}

TEST(Inflate, RefusesDamagedStreamsAndOnesPastTheLimit) {
  const struct {
    const char* what;
    std::string stream;
    std::size_t most;
    const char* said;
  } cases[] = {
      {"nothing", "", 100, "cut short"},
      {"a block kind deflate lacks", from_hex("07"), 100, "kind"},
      {"a stored length and its check apart", from_hex("010500fbff706c61696e"), 100, "damaged"},
      {"a stored block cut short", from_hex("010500faff706c61"), 100, "cut short"},
      {"a fixed block without its end", from_hex("4b4c4a4e8421"), 100, "cut short"},
      {"a match before the start", from_hex("0302"), 100, "before the start"},
      {"bytes after the final block", from_hex("010500faff706c61696e00"), 100, "follow the end"},
      {"more than the limit", stored_deflate(std::string(300, 'y')), 299, "more than 299 bytes"},
      {"a match past the limit", from_hex("4b4c4a4e842100"), 11, "more than 11 bytes"},
  };
  for (const auto& c : cases) {
    try {
      inflate_raw(c.stream, c.most);
      ADD_FAILURE() << c.what << ": read";
    } catch (const journal::InflateError& e) {
      EXPECT_NE(std::string_view(e.what()).find(c.said), std::string_view::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(GameLink, ReadsBackWhatWasWrittenFromAnAddressItsFragmentOrItsValue) {
  const journal::Link link{"1.2.3",
                           {{"HOLE1.DAT", "301,2,20,20,1,20,30\r\n"}, {"HOLE2.DAT", std::string(3, '\0')}},
                           std::string("CGAJ\0\x01 journal bytes", 20)};
  const std::string text = link_text(link);
  EXPECT_EQ(journal::read_link(text), link);
  EXPECT_EQ(journal::read_link("  https://example.org/minigolf.html#" + text + "&at=19\n"), link);
  EXPECT_EQ(journal::read_link(text.substr(journal::link_key.size())), link);
  const journal::Link site_holes{"1.2.3", {}, "journal"};
  EXPECT_EQ(journal::read_link(link_text(site_holes)), site_holes);
}

TEST(GameLink, RefusesInOneSentence) {
  std::string newer = journal::encode_link_contents({"1.2.3", {}, "journal"});
  newer[journal::link_magic.size()] = 2;
  std::string bad_name = journal::encode_link_contents({"1.2.3", {{"x", "1"}}, "journal"});
  bad_name[journal::link_magic.size() + 1 + 1 + 5 + 1 + 1] = '/';
  const std::string too_long = "game=" + std::string(journal::longest_link_text, 'A');
  const struct {
    const char* what;
    std::string text;
    const char* said;
  } cases[] = {
      {"longer than a link may be", too_long, "longer than the 65536 characters"},
      {"not base64url", "game=ab*d", "not a game's link"},
      {"not deflate", "game=" + to_base64url("\x07zzzz"), "damaged"},
      {"another kind of contents", "game=" + to_base64url(stored_deflate("PNG....")), "not a game's link"},
      {"a newer format", "game=" + to_base64url(stored_deflate(newer)), "made by another build"},
      {"a hole file's name with a folder", "game=" + to_base64url(stored_deflate(bad_name)), "plain name"},
      {"contents cut short",
       "game=" + to_base64url(stored_deflate("CGAGAME\x01\x09"
                                             "1.2")),
       "ends too soon"},
      {"inflating past its bound", "game=" + to_base64url(many_matches(4100)), "more than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    try {
      journal::read_link(c.text);
      ADD_FAILURE() << c.what << ": read";
    } catch (const journal::LinkError& e) {
      const std::string_view said = e.what();
      EXPECT_NE(said.find(c.said), std::string_view::npos) << c.what << ": " << said;
      EXPECT_EQ(said.back(), '.') << c.what << ": one sentence";
    }
  }
}

// A short game of minigolf on one hole file of our own, recorded headless as the window records
// it, and replayed from its journal and from its link.
class LinkReplay : public ::testing::Test {
 protected:
  // One player, ANN, through 18 holes that each go in with one stroke of "1", and "N" at the
  // play-again prompt.
  std::string record_game(const fs::path& folder) {
    const auto files = tools::journal_files("minigolf");
    const fs::path path = folder / "minigolf.journal";
    auto writer = journal::Writer::create(path, {"minigolf", "test", journal::folder_files(folder, files)});
    HeadlessPlatform headless;
    std::string text =
        "key space\nwait 500\ntype N\nkey enter\ntype 1\nkey enter\ntype 1\nkey enter\ntype ANN\nkey enter\n";
    for (int hole = 1; hole <= 18; ++hole) text += "wait 3000\ntype 1\nwait 3000\nkey space\n";
    const auto script = tools::parse_script(text + "wait 3000\nkey space\nwait 1000\ntype N\nkey enter\nwait 1000\n");
    headless.set_script(script.events, script.end);
    headless.set_limit(script.end);
    {
      JournalRecorder recorder(headless, *writer, files.kept);
      services::ProgramRunner runner;
      EXPECT_EQ(golf::run_minigolf(recorder, folder, runner), 0);
      recorder.finish();
    }
    writer.reset();
    return test_support::read_file(path);
  }

  tools::ReplayResult replay(const tools::JournalReplayOptions& options) {
    return tools::run_journal_replay("minigolf", options);
  }

  test_support::ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

TEST_F(LinkReplay, ALinkReplaysAsItsJournalDoesOnTheHolesItCarriesOrOnTheFolders) {
  const fs::path game = dir_ / "game";
  fs::create_directories(game);
  const std::string hole = test_support::read_file(fs::path(TEST_SOURCE_DIR) / "fixtures/fame/straight_hole.DAT");
  std::vector<journal::LinkFile> holes;
  for (int n = 1; n <= 18; ++n) {
    holes.push_back({"HOLE" + std::to_string(n) + ".DAT", hole});
    test_support::write_file(game / holes.back().name, hole);
  }
  const std::string bytes = record_game(game);
  ASSERT_TRUE(journal::parse(bytes).finished());

  tools::JournalReplayOptions by_journal;
  by_journal.journal = game / "minigolf.journal";
  by_journal.dir = game;
  by_journal.outdir = dir_ / "by-journal";
  const auto want = replay(by_journal);
  ASSERT_FALSE(want.screens.empty());

  // On the folder's hole files, and on the ones the link carries with no folder to read.
  tools::JournalReplayOptions on_folder = by_journal;
  on_folder.link = journal::read_link(link_text({"test", {}, bytes}));
  on_folder.outdir = dir_ / "on-folder";
  tools::JournalReplayOptions carried = on_folder;
  carried.link = journal::read_link(link_text({"test", holes, bytes}));
  carried.dir = dir_ / "no-holes";
  fs::create_directories(carried.dir);
  carried.outdir = dir_ / "carried";
  for (const auto* options : {&on_folder, &carried}) {
    const auto got = replay(*options);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.screens, want.screens);
    EXPECT_EQ(got.tones, want.tones);
  }

  // A carried hole that is not the one played is refused before anything is written.
  tools::JournalReplayOptions changed = carried;
  holes[4].bytes += "303,1,1,1,1,1,1\r\n";
  changed.link = journal::read_link(link_text({"test", holes, bytes}));
  changed.outdir = dir_ / "changed";
  EXPECT_THROW(replay(changed), std::runtime_error);
  EXPECT_FALSE(fs::exists(changed.outdir));
}

}  // namespace
