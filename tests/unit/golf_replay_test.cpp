// Whole runs of minigolf from key scripts: the opening page and prompts, the boss key, the quit
// key, and full games with the play-again choices. The holes are copies of one small fixture
// that a stroke of "1" holes in one, each copy given its file number as reference number.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "golf/flow.h"
#include "support/test_support.h"
#include "tools/replay/replay_core.h"

namespace {

namespace fs = std::filesystem;

// The mode starts at -1, so a label missing from the dump fails the mode check: operator[] on the
// map hands back this default block instead of an error.
struct Block {
  int mode = -1;
  int width = 0;
  std::vector<std::string> rows;  // rows[1] .. rows[25]
};

// screens.txt: "--- LABEL t=MS mode=M width=W" and 25 rows; only the named snapshots and the end.
std::map<std::string, Block> read_blocks(const std::string& screens) {
  std::map<std::string, Block> blocks;
  std::istringstream in(screens);
  std::string line;
  Block* current = nullptr;
  while (std::getline(in, line)) {
    if (line.starts_with("--- ")) {
      std::istringstream head(line.substr(4));
      std::string label, t, mode, width;
      head >> label >> t;
      // Both kinds of heading open with dashes. Only a second word beginning t= marks a named
      // snapshot, whose mode and width are still waiting in the same stream.
      if (t.starts_with("t=")) {
        head >> mode >> width;
        // A std::map does not move its elements when others are inserted, so this pointer stays
        // good while the rows of the block are appended.
        current = &blocks[label];
        // The offsets skip the 5 characters of mode= and the 6 of width=, so width=80 gives 80.
        current->mode = std::stoi(mode.substr(5));
        current->width = std::stoi(width.substr(6));
        // The empty rows[0] lets the indexes match the screen's row numbers. Resetting the rows
        // also means that a label used twice keeps only its last screen.
        current->rows = {""};
      } else {
        // Rows under such a heading are dropped; otherwise they would be added after the 25 rows
        // of the block before it.
        current = nullptr;  // "wait N"
      }
    } else if (current) {
      current->rows.push_back(line);
    }
  }
  return blocks;
}

// A key script built step by step.
class Keys {
 public:
  Keys& key(const std::string& names) { return add("key " + names); }
  Keys& type(const std::string& text) { return add("type " + text); }
  Keys& wait(int ms) { return add("wait " + std::to_string(ms)); }
  Keys& snap(const std::string& name) { return add("snap " + name); }
  // An answer line: its characters, then Enter.
  Keys& line(const std::string& text) {
    // An empty answer is Enter alone, with no type command. Blanks around the text go into the
    // script as they are, which the refused answers " 1" and "1 " depend on.
    if (!text.empty()) add("type " + text);
    return key("enter");
  }
  // A key at the shot prompt, typed when the aim has long been shown.
  Keys& shot(const std::string& text) { return wait(3000).add("type " + text); }
  // A turn holed in one with "1", the aim snapped first when a name is given.
  Keys& turn(const std::string& snap_name = "") {
    wait(3000);
    // The snapshot falls between the wait and the stroke, so it shows whose turn it is and the
    // status line before the ball moves.
    if (!snap_name.empty()) snap(snap_name);
    return add("type 1");
  }
  // The score card after the last turn of a hole, and the hall of fame's board, each ended by
  // a key.
  Keys& card() { return wait(6000).key("space"); }
  const std::string& text() const { return text_; }

 private:
  Keys& add(const std::string& l) {
    text_ += l + "\n";
    return *this;
  }
  std::string text_;
};

// The fixture is built anew for each test, with its own ScratchDir holding all 36 hole files. A
// test writes one key script, runs the whole program over it, and only then reads the screens and
// files left behind.
class GolfReplay : public ::testing::Test {
 protected:
  GolfReplay() {
    const std::string hole = test_support::read_file(fs::path(TEST_SOURCE_DIR) / "fixtures/golf/straight.dat");
    // Everything from the first comma on is kept, so file 19 begins with 19 and otherwise equals
    // the fixture. The reference number on the screen therefore tells which file was loaded. A
    // fixture without a comma would make substr throw.
    const std::string rest = hole.substr(hole.find(','));
    for (int n = 1; n <= 36; ++n) {
      test_support::write_file(dir_.path() / ("HOLE" + std::to_string(n) + ".DAT"), std::to_string(n) + rest);
    }
  }
  tools::ReplayResult run(const Keys& keys) {
    tools::ReplayOptions options;
    options.script = keys.text();
    options.dir = dir_.path();
    return tools::run_replay(golf::minigolf_main, options);
  }
  // The title's key, the three prompts answered, and the first aim reached.
  static Keys started(const std::string& course, const std::vector<std::string>& names) {
    Keys k;
    // The player count is taken from the list, so the number typed and the name lines that follow
    // agree: two names send 2 and then both names.
    k.key("space").wait(500).line("N").line(course).line(std::to_string(names.size()));
    for (const auto& n : names) k.line(n);
    return k;
  }
  static std::string status_line(int hole, int reference) {
    // The par is fixed at 3 because the copies differ only in their first number.
    return "HOLE # " + std::to_string(hole) + "     PAR  3   REFERENCE # " + std::to_string(reference);
  }
  static void expect_blank_text_end(const Block& end) {
    EXPECT_EQ(end.mode, 0);
    EXPECT_EQ(end.width, 80);
    for (std::size_t r = 1; r < end.rows.size(); ++r) EXPECT_EQ(end.rows[r], "") << "row " << r;
  }

  test_support::ScratchDir dir_;
};

TEST_F(GolfReplay, OpeningPageAndPromptsThenQuitAtTheFirstShot) {
  Keys k;
  k.key("space").wait(1000).snap("sound").line("N");
  // Four answers are refused before the 1 is taken: a lower-case c, a 1 with a blank before it, a
  // 1 with a blank after it, and an empty line.
  k.wait(200).line("c").wait(200).line(" 1").wait(200).line("1 ").wait(200).line("");
  k.wait(200).snap("course").line("1");
  for (const char* n : {"0", "11", "-1", "", "ten"}) k.wait(200).line(n);
  // 3.7 counts as three players, the fraction dropped and not rounded: after the name for Player
  // #3 the first hole comes up.
  k.wait(200).snap("players").line("3.7");
  k.wait(200).line("ann-marie 2").wait(200).line("").wait(200).snap("names").line("Bob");
  k.wait(3000).snap("hole").shot("q");
  const auto result = run(k);
  EXPECT_EQ(result.status, 0) << result.reason;
  auto blocks = read_blocks(result.screens);

  const Block& page = blocks["sound"];
  EXPECT_EQ(page.mode, 0);
  EXPECT_EQ(page.width, 80);
  const std::vector<std::string> instructions = {
      "",
      std::string(29, ' ') + "INSTRUCTIONS",
      "The LUMA MEMORIAL MINIATURE GOLF game is dedicated to an itty, bitty putt",
      "putt course in Wrenfield, NY  which was a favorite of one of this games",
      "authors.  To play you use the ',' key to move the putter left and the '.'",
      "key to move the putter right.",
      "Use the number keys (0-9) to hit the ball.  The larger the number, the",
      "harder the ball is hit.  The number 0 equates to a 10.  WARNING: hitting",
      "the ball too hard can make it pop out of the hole . Enter small 'q' to",
      "quit.",
      "",
      "SPECIAL NOTE: If the boss is looking use the spacebar to blank the",
      "screen, when he/she leaves press a lower case 'r' to bring the game back",
      "to where you left off.",
      "",
      "Do you want sound(Y/N)?",
  };
  // Row 0 and the 25 screen rows make 26. The assertion ends the test before the loop can index
  // rows that were not read.
  ASSERT_EQ(page.rows.size(), 26u);
  for (std::size_t r = 1; r < instructions.size(); ++r) EXPECT_EQ(page.rows[r], instructions[r]) << "row " << r;

  const std::string course = "First or second course or computer pick(1,2,C)?";
  const Block& c = blocks["course"];
  // The prompts go on below the instructions, each refusal using up one row: the answers stand on
  // rows 16 to 19 and the open prompt on row 20. The blank typed after the 1 does not show on row
  // 18.
  EXPECT_EQ(c.rows[15], "Do you want sound(Y/N)? N");
  EXPECT_EQ(c.rows[16], course + " c");
  EXPECT_EQ(c.rows[17], course + "  1");
  EXPECT_EQ(c.rows[18], course + " 1");
  EXPECT_EQ(c.rows[19], course);
  EXPECT_EQ(c.rows[20], course);

  // Each refused count asked again on the next line; the screen has scrolled by three rows.
  const Block& p = blocks["players"];
  EXPECT_EQ(p.rows[18], course + " 1");
  // The five refused counts take rows 19 to 23, directly under the accepted course, and row 24 is
  // the prompt still waiting.
  EXPECT_EQ(p.rows[19], "Number of players? 0");
  EXPECT_EQ(p.rows[20], "Number of players? 11");
  EXPECT_EQ(p.rows[21], "Number of players? -1");
  EXPECT_EQ(p.rows[22], "Number of players?");
  EXPECT_EQ(p.rows[23], "Number of players? ten");
  EXPECT_EQ(p.rows[24], "Number of players?");

  const Block& n = blocks["names"];
  // The name stands here as it was typed; the turn line on the hole shows it in capitals.
  EXPECT_EQ(n.rows[1], "Player #1? ann-marie 2");
  EXPECT_EQ(n.rows[2], "Player #2?");
  EXPECT_EQ(n.rows[3], "Player #3?");
  EXPECT_EQ(n.rows[4], "");

  const Block& h = blocks["hole"];
  EXPECT_EQ(h.mode, 1);
  EXPECT_EQ(h.width, 40);
  EXPECT_EQ(h.rows[21], status_line(1, 1));
  EXPECT_EQ(h.rows[22], "");
  EXPECT_EQ(h.rows[23], "ANN-MARIE 2'S TURN");

  expect_blank_text_end(blocks["end"]);
  // Quitting at the first shot leaves no ZARIZ18.DAT, while a game played through all 18 holes
  // does.
  EXPECT_FALSE(fs::exists(dir_.path() / "ZARIZ18.DAT"));
}

TEST_F(GolfReplay, BossKeyHidesTheHoleAndBringsItBackWithTheReferenceNumber) {
  Keys k = started("2", {"ann"});
  k.wait(3000).snap("aim").shot(",").shot(" ").wait(500).snap("boss");
  // Only a lower-case r ends the blank page. The capital R, space, Enter and even q must do
  // nothing here, since a q that was obeyed would end the run before the hole could come back.
  k.type("R").wait(200).key("space").wait(200).key("enter").wait(200).type("q").wait(200).snap("still");
  k.type("r").wait(1000).snap("back").shot("q");
  const auto result = run(k);
  EXPECT_EQ(result.status, 0) << result.reason;
  auto blocks = read_blocks(result.screens);
  EXPECT_EQ(blocks["aim"].rows[21], status_line(1, 19));
  for (const char* name : {"boss", "still"}) {
    const Block& b = blocks[name];
    EXPECT_EQ(b.mode, 0) << name;
    EXPECT_EQ(b.width, 80) << name;
    EXPECT_EQ(b.rows[1], "READY =>") << name;
    for (std::size_t r = 2; r < b.rows.size(); ++r) EXPECT_EQ(b.rows[r], "") << name << " row " << r;
  }
  const Block& back = blocks["back"];
  EXPECT_EQ(back.mode, 1);
  // After the return the line shows reference number 19 where hole number 1 stood, and its
  // REFERENCE part is gone, so status_line cannot build this text.
  EXPECT_EQ(back.rows[21], "HOLE # 19     PAR  3");
  EXPECT_EQ(back.rows[22], "");
  EXPECT_EQ(back.rows[23], "ANN'S TURN");
  expect_blank_text_end(blocks["end"]);
}

// The reference number on a status line: the hole file played there.
int reference_of(const Block& b) {
  // at() throws if the snapshot is missing and has no rows. The 12 skipped characters are the
  // length of the searched text, so "REFERENCE # 27" gives 27; the -1 for a line without it fails
  // the range check in the caller.
  const std::string& row = b.rows.at(21);
  const auto at = row.find("REFERENCE # ");
  return at == std::string::npos ? -1 : std::stoi(row.substr(at + 12));
}

TEST_F(GolfReplay, SameGameReplaysTheComputerPickInItsOrder) {
  Keys k = started("C", {"ann", "bo"});
  // With two players the card comes after the second turn, so a hole is two turns and one card.
  for (int h = 1; h <= 18; ++h) k.turn("first" + std::to_string(h)).turn("second" + std::to_string(h)).card();
  k.card();  // the hall of fame
  // The first Y asks for another game and the second keeps the same one. No sound, course or name
  // prompts follow, so the script goes straight on to strokes.
  k.wait(2000).snap("again").line("Y").wait(200).line("Y");
  for (int h = 1; h <= 3; ++h) k.turn("replay" + std::to_string(h)).turn().card();
  k.shot("q");
  const auto result = run(k);
  EXPECT_EQ(result.status, 0) << result.reason;
  auto blocks = read_blocks(result.screens);

  // The pick is not fixed beforehand, so it is read from the first player's screen and held to
  // rules: both players see the same number, it lies in 1 to 36, and 18 distinct values mean that
  // no file came up twice.
  std::set<int> files;
  for (int h = 1; h <= 18; ++h) {
    const Block& first = blocks["first" + std::to_string(h)];
    const Block& second = blocks["second" + std::to_string(h)];
    const int reference = reference_of(first);
    EXPECT_EQ(first.rows[21], status_line(h, reference));
    EXPECT_EQ(first.rows[23], "ANN'S TURN");
    EXPECT_EQ(second.rows[21], status_line(h, reference));
    EXPECT_EQ(second.rows[23], "BO'S TURN");
    EXPECT_GE(reference, 1);
    EXPECT_LE(reference, 36);
    files.insert(reference);
  }
  EXPECT_EQ(files.size(), 18u);
  EXPECT_TRUE(fs::exists(dir_.path() / "ZARIZ18.DAT"));

  const Block& again = blocks["again"];
  EXPECT_EQ(again.mode, 0);
  EXPECT_EQ(again.width, 80);
  EXPECT_EQ(again.rows[1], "");
  EXPECT_EQ(again.rows[2], "Do You Want To Play Again? (Y/N)");
  for (int h = 1; h <= 3; ++h) {
    const Block& replay = blocks["replay" + std::to_string(h)];
    EXPECT_EQ(replay.mode, 1);
    // The whole status line is compared, so both the hole number and the file behind it must match
    // the first game.
    EXPECT_EQ(replay.rows[21], blocks["first" + std::to_string(h)].rows[21]) << h;
    EXPECT_EQ(replay.rows[23], "ANN'S TURN");
  }
  expect_blank_text_end(blocks["end"]);
}

TEST_F(GolfReplay, ANewGameAsksAgainWithoutTheInstructionsAndNoEndsTheProgram) {
  Keys k = started("2", {"ann"});
  for (int h = 1; h <= 18; ++h) k.turn("first" + std::to_string(h)).card();
  k.card();
  // Y followed by N starts a different game, which brings the prompts back from the sound question
  // on.
  k.wait(2000).line("Y").wait(200).line("N").wait(500).snap("new");
  k.line("N").line("1").line("1").line("bo");
  for (int h = 1; h <= 18; ++h) k.turn("second" + std::to_string(h)).card();
  k.card();
  // An x is neither answer, so the question is put again on the next row before N ends the
  // program.
  k.wait(2000).line("x").wait(200).snap("last").line("N");
  const auto result = run(k);
  EXPECT_EQ(result.status, 0) << result.reason;
  auto blocks = read_blocks(result.screens);

  for (int h = 1; h <= 18; ++h) {
    // The first game is on course 2 and the second on course 1, so hole 1 is file 19 and then file
    // 1.
    EXPECT_EQ(blocks["first" + std::to_string(h)].rows[21], status_line(h, h + 18));
    const Block& second = blocks["second" + std::to_string(h)];
    EXPECT_EQ(second.rows[21], status_line(h, h));
    EXPECT_EQ(second.rows[23], "BO'S TURN");
  }
  const Block& fresh = blocks["new"];
  EXPECT_EQ(fresh.mode, 0);
  // The sound question is on row 5 here, not on row 15 under the instructions. Rows past the end
  // of this list must be blank.
  const std::vector<std::string> rows = {
      "", "", "Do You Want To Play Again? (Y/N) Y", "Same Game(Y/N)? N", "", "Do you want sound(Y/N)?"};
  for (std::size_t r = 1; r < fresh.rows.size(); ++r) {
    EXPECT_EQ(fresh.rows[r], r < rows.size() ? rows[r] : "") << "row " << r;
  }
  const Block& last = blocks["last"];
  EXPECT_EQ(last.rows[2], "Do You Want To Play Again? (Y/N) x");
  EXPECT_EQ(last.rows[3], "Do You Want To Play Again? (Y/N)");
  expect_blank_text_end(blocks["end"]);
}

}  // namespace
