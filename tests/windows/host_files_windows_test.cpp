// The host's files on Windows (run under wine by check-windows.sh): names from UTF-8, a private
// file made only when new, everything written read back, a replacement that a reader of the old
// file survives, the board's lock held by one handle at a time, links followed or refused, and
// anything but a regular file refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/host_files.h"

namespace {

namespace fs = std::filesystem;
namespace host = platform::host;
using host::Create;
using host::Failure;
using host::Links;
using host::OpenMode;

// Each test runs on real files in its own new folder under the system's temporary path, so names
// such as ZARIZ18.DAT can be reused without one test meeting another's files. SetUp makes that
// folder with a function that is itself under test, the write helper lays down starting contents
// through the same host calls, and TearDown removes the tree.
class HostFilesWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = host::make_private_folder(fs::temp_directory_path(), "host-files-");
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works with an
    // empty dir_.
    ASSERT_TRUE(made) << made.error().message;
    dir_ = *made;
  }
  void TearDown() override {
    // With an error_code, remove_all reports a file it cannot delete instead of throwing, so a
    // leftover does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // An ASSERT here returns from this helper only; the calling test goes on.
  void write(const fs::path& path, std::string_view bytes) {
    auto file = host::open(path, OpenMode{host::Access::write, Create::if_missing});
    ASSERT_TRUE(file) << file.error().message;
    // Create::if_missing also opens a file that is already there; without the cut, a shorter text
    // would leave the old tail behind it.
    ASSERT_TRUE(host::truncate(*file, 0));
    ASSERT_TRUE(host::write_all(*file, bytes));
    ASSERT_TRUE(file->close());
  }
  fs::path dir_;
};

TEST_F(HostFilesWindows, NamesFromUtf8ReachTheDiskAsThemselves) {
  const fs::path file = dir_ / host::utf8_path("H\xC3\xA9lo \xE2\x98\xBA.DAT");  // "Hélo ☺.DAT"
  write(file, "x");
  WIN32_FIND_DATAW found{};
  // The wide call returns the name as the disk holds it, and the pattern matches a garbled name
  // too, so the comparison shows what went wrong. C3 A9 must come back as the one unit 00E9, and
  // E2 98 BA as 263A.
  const HANDLE h = FindFirstFileW((dir_ / L"*.DAT").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(std::wstring(found.cFileName), L"H\u00e9lo \u263a.DAT");
}

TEST_F(HostFilesWindows, APrivateFileIsMadeOnlyWhenNewAndReadsBackWhole) {
  const fs::path file = dir_ / "ZARIZ18.TMP";
  const OpenMode only_new{host::Access::write, Create::only_new, Links::refuse, false, host::NewFile::owner_only};
  {
    // The result lives only in this block, so the second open is tested against an existing name,
    // not against a handle still in use.
    auto made = host::open(file, only_new);
    ASSERT_TRUE(made) << made.error().message;
    ASSERT_TRUE(host::write_all(*made, std::string(100'000, 'b') + "end"));
    ASSERT_TRUE(host::sync(*made));
  }
  const auto again = host::open(file, only_new);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().failure, Failure::exists);

  const auto bytes = host::read_bounded(file, 200'000);
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_EQ(bytes->size(), 100'003u);
  // Covers the seam between the 100,000 filler bytes and the last three.
  EXPECT_TRUE(bytes->ends_with("bend"));
  // One byte under the size of 100,003: the read must fail rather than return a shortened text.
  const auto bounded = host::read_bounded(file, 100'002);
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().failure, Failure::too_large);
}

TEST_F(HostFilesWindows, AppendingGoesToTheEndAfterACut) {
  const fs::path file = dir_ / "minigolf.journal";
  auto journal = host::open(file, OpenMode{host::Access::read_write, Create::if_missing, Links::refuse, true});
  ASSERT_TRUE(journal) << journal.error().message;
  ASSERT_TRUE(host::write_all(*journal, "one,two,"));
  // Leaves "one,". The first write ended at 8, so writing on from there would leave a gap of four
  // bytes; appending must put "three," at 4.
  ASSERT_TRUE(host::truncate(*journal, 4));
  ASSERT_TRUE(host::write_all(*journal, "three,"));
  ASSERT_TRUE(host::sync_data(*journal));
  EXPECT_EQ(*host::read_bounded(*journal, 100), "one,three,");
  std::array<char, 5> part{};
  const auto got = host::read_at(*journal, 4, part);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(part.data(), *got), "three");
  // The file is 4 + 6 = 10 bytes long, so a read at 10 is at the end and gives zero bytes, not an
  // error.
  EXPECT_EQ(*host::read_at(*journal, 10, part), 0u);
}

TEST_F(HostFilesWindows, AReplacementIsWholeEvenWhileAReaderHasTheOldFile) {
  const fs::path board = dir_ / "ZARIZ18.DAT";
  const fs::path fresh = dir_ / "ZARIZ18.NEW";
  write(board, "old board");
  write(fresh, "new board");
  const auto before = host::status(board, Links::refuse);
  auto reader = host::open(board, OpenMode{});
  ASSERT_TRUE(reader);
  // Where the host cannot replace a file that is open (wine, older Windows), the replacement
  // waits for the reader to close it; where it can, the reader goes on with the old file.
  std::string old_bytes;
  // The reader closes on a second thread because replace may block this one until it does.
  std::thread other([&] {
    old_bytes = *host::read_bounded(*reader, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(reader->close());
  });
  const auto replaced = host::replace(fresh, board);
  // Join before any ASSERT: returning early with a joinable thread would end the process. It also
  // makes old_bytes ready to read here.
  other.join();
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(old_bytes, "old board");
  EXPECT_EQ(*host::read_bounded(board, 100), "new board");
  EXPECT_FALSE(fs::exists(fresh));
  const auto after = host::status(board, Links::refuse);
  ASSERT_TRUE(before && after);
  EXPECT_NE(before->identity, after->identity) << "a replaced board is another file";

  // The replacement used up the fresh file, so it is made again. Unlike replace, rename_new must
  // leave an existing target alone.
  write(fresh, "third");
  const auto taken = host::rename_new(fresh, board);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().failure, Failure::exists);
  EXPECT_EQ(*host::read_bounded(board, 100), "new board");
}

TEST_F(HostFilesWindows, TheLockIsHeldByOneHandleUntilItCloses) {
  const fs::path lock = dir_ / "ZARIZ18.LCK";
  auto first = host::open_lock_file(lock);
  // Opening takes no lock, so both opens succeed. The clash comes at try_lock, even between two
  // handles of one process.
  auto second = host::open_lock_file(lock);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*host::try_lock(*first), host::Lock::taken);
  // Busy is an ordinary answer, not an error, so the result can be dereferenced.
  EXPECT_EQ(*host::try_lock(*second), host::Lock::busy);
  ASSERT_TRUE(first->close());
  EXPECT_EQ(*host::try_lock(*second), host::Lock::taken);
}

TEST_F(HostFilesWindows, OnlyRegularFilesOpen) {
  fs::create_directory(dir_ / "HOLE1.DAT");
  struct Case {
    fs::path path;
    Failure failure;
  };
  const Case cases[] = {
      {dir_ / "HOLE1.DAT", Failure::folder},
      {"NUL", Failure::device},
      {dir_ / "HOLE2.DAT", Failure::missing},
  };
  for (const Case& c : cases) {
    const auto file = host::open(c.path, OpenMode{});
    ASSERT_FALSE(file) << c.path;
    EXPECT_EQ(file.error().failure, c.failure) << c.path << ": " << file.error().message;
    EXPECT_FALSE(file.error().message.empty());
  }
  // Lock files have their own open function, which must refuse a folder too.
  const auto lock = host::open_lock_file(dir_ / "HOLE1.DAT");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().failure, Failure::folder);
}

TEST_F(HostFilesWindows, LinksAreFollowedOrRefused) {
  const fs::path shared = dir_ / "shared.DAT";
  const fs::path board = dir_ / "ZARIZ18.DAT";
  const fs::path dangling = dir_ / "ZARIZ18.BAD";
  write(shared, "shared board");
  // The second link's target, gone.DAT, is never made, which leaves that link dangling.
  if (!CreateSymbolicLinkW(board.c_str(), shared.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !CreateSymbolicLinkW(dangling.c_str(), (dir_ / "gone.DAT").c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  }
  // wine's CreateSymbolicLinkW says it made the link and makes nothing.
  const DWORD attributes = GetFileAttributesW(board.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the reparse bit alone would look present when
  // the call failed.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this system reports symbolic links made that are not there (wine)";
  }
  const auto through_link = host::read_bounded(board, 100);
  ASSERT_TRUE(through_link) << through_link.error().message;
  EXPECT_EQ(*through_link, "shared board");
  const auto itself = host::status(board, Links::refuse);
  const auto followed = host::status(board, Links::follow);
  ASSERT_TRUE(itself && followed);
  EXPECT_EQ(itself->kind, host::Kind::link);
  EXPECT_EQ(followed->kind, host::Kind::regular);
  const auto target = host::final_target(board);
  ASSERT_TRUE(target) << target.error().message;
  // The target may be spelled differently from shared, so the files are compared, not the paths. A
  // path that is no link must come back unchanged.
  EXPECT_TRUE(fs::equivalent(*target, shared)) << *target;
  const auto plain = host::final_target(shared);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, shared);
  EXPECT_NE(host::link_text(board).find("shared.DAT"), std::string::npos) << host::link_text(board);

  const auto refused = host::open(board, OpenMode{host::Access::write, Create::if_missing, Links::refuse});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().failure, Failure::link);
  // Following this link with Create::if_missing could create gone.DAT, so the open must fail and
  // leave nothing behind.
  const auto through = host::open(dangling, OpenMode{host::Access::write, Create::if_missing});
  ASSERT_FALSE(through);
  EXPECT_EQ(through.error().failure, Failure::dangling_link);
  EXPECT_FALSE(fs::exists(dir_ / "gone.DAT")) << "a file was made through a dangling link";
  const auto nowhere = host::final_target(dangling);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().failure, Failure::dangling_link);
}

TEST_F(HostFilesWindows, APrivateFolderIsNewAndTheUsers) {
  const auto a = host::make_private_folder(dir_, "resume-");
  const auto b = host::make_private_folder(dir_, "resume-");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(a->filename().string().starts_with("resume-"));
  // Six characters follow the prefix: 7 + 6 = 13 in all.
  EXPECT_EQ(a->filename().string().size(), std::string("resume-").size() + 6);
  const auto s = host::status(*a, Links::refuse);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, host::Kind::folder);
  EXPECT_TRUE(s->owned_by_user);
  EXPECT_TRUE(host::may_list(*a));
  EXPECT_FALSE(host::may_list(dir_ / "none"));
  write(*a / "x", "in it");
  EXPECT_EQ(*host::read_bounded(*a / "x", 10), "in it");
}

}  // namespace
