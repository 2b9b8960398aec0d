// The host's files: the one open refuses what is no regular file without waiting, the bounded
// reader stops at its bound, locks are shared by every holder, and names that must be new stay
// new.
#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace host = platform::host;

// Small enough that a test can build files of exactly this size and of one byte more.
constexpr std::size_t bound = 16;

// GoogleTest builds a new fixture for each test, so files made by one test are not in the `dir` of
// another.
class HostFiles : public ::testing::Test {
 protected:
  // Returns the full path, so a call can stand directly as the argument of the function under
  // test.
  fs::path file(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    test_support::write_file(path, bytes);
    return path;
  }
  test_support::ScratchDir dir;
};

TEST_F(HostFiles, TheBoundedReaderReadsUpToTheBoundAndNotOneBytePast) {
  const std::string exact(bound, 'x');
  const auto at_bound = host::read_bounded(file("exact.txt", exact), bound);
  ASSERT_TRUE(at_bound) << at_bound.error().message;
  EXPECT_EQ(*at_bound, exact);
  const auto empty = host::read_bounded(file("empty.txt", ""), bound);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  // With 17 bytes the read fails as a whole instead of handing back a shortened text.
  const auto past = host::read_bounded(file("past.txt", exact + "y"), bound);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().failure, host::Failure::too_large);

  // The start of a longer file is the first bytes up to the bound, and says there was more.
  const auto opened = host::open(dir.path() / "past.txt", {});
  ASSERT_TRUE(opened);
  // The same 17-byte file is no error here: the first 16 bytes come back and `whole` is false.
  const auto start = host::read_start(*opened, bound);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->bytes, exact);
  EXPECT_FALSE(start->whole);
}

TEST_F(HostFiles, AnOpenRefusesWhatIsNoRegularFileWithoutWaiting) {
  const auto fifo = dir.path() / "fifo";
  // Nobody opens the other end, and a plain blocking open of such a FIFO would wait for one, so a
  // regression would hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The relative target is resolved from the folder of the link, so it names `gone.txt` in `dir`,
  // which is never made.
  fs::create_symlink("gone.txt", dir.path() / "dangling");
  fs::create_symlink(file("real.txt", "real"), dir.path() / "link");
  const host::OpenMode read{};
  const host::OpenMode read_no_links{host::Access::read, host::Create::never, host::Links::refuse};
  // A POSIX open that may create follows a dangling link and makes its target, so this mode needs
  // its own case below.
  const host::OpenMode make{host::Access::write, host::Create::if_missing};
  struct Case {
    const char* name;
    fs::path path;
    host::OpenMode mode;
    host::Failure failure;
  };
  // Some paths appear under two modes, because the refusal has to hold for writing as well as
  // reading. A missing name and a link to nothing must give different failures.
  const Case cases[] = {
      {"a folder", dir.path(), read, host::Failure::folder},
      {"a FIFO no one writes to", fifo, read, host::Failure::fifo},
      {"a FIFO no one reads, for writing", fifo, make, host::Failure::fifo},
      {"a device that never ends", "/dev/zero", read, host::Failure::device},
      {"no file at all", dir.path() / "missing.txt", read, host::Failure::missing},
      {"a link to nothing", dir.path() / "dangling", read, host::Failure::dangling_link},
      {"a link to nothing, to be made", dir.path() / "dangling", make, host::Failure::dangling_link},
      {"a link where links are refused", dir.path() / "link", read_no_links, host::Failure::link},
  };
  for (const Case& c : cases) {
    const auto opened = host::open(c.path, c.mode);
    // Ends the test at the first file that opens, since the lines below need an error to look at.
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().failure, c.failure) << c.name << ": " << opened.error().message;
    EXPECT_FALSE(opened.error().message.empty()) << c.name;
  }
  // The open through a link to nothing made nothing where it points.
  EXPECT_FALSE(fs::exists(dir.path() / "gone.txt"));
  // The link refused above reads normally here, so it was the mode that refused it and not a
  // broken link.
  const auto through_link = host::read_bounded(dir.path() / "link", bound);
  ASSERT_TRUE(through_link);
  EXPECT_EQ(*through_link, "real");
}

TEST_F(HostFiles, ALockIsBusyForEveryOtherHolderUntilItsFileCloses) {
  const auto path = dir.path() / "BOARD.LCK";
  // Both handles belong to one process, so the lock has to go with the open file. A classic POSIX
  // record lock belongs to the process and would let the second handle in.
  auto first = host::open_lock_file(path);
  auto second = host::open_lock_file(path);
  ASSERT_TRUE(first && second);
  const auto taken = host::try_lock(*first);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, host::Lock::taken);
  // Finding the lock held is a successful result with the value `busy`, not an error.
  const auto busy = host::try_lock(*second);
  ASSERT_TRUE(busy);
  EXPECT_EQ(*busy, host::Lock::busy);
  // Closing the file is what releases the lock; the second handle then gets it without being
  // opened again.
  ASSERT_TRUE(first->close());
  const auto after = host::try_lock(*second);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, host::Lock::taken);

  // A lock file this user may not write still opens, and locks.
  if (::geteuid() != 0) {  // root may write any file
    const auto read_only = file("READONLY.LCK", "");
    // This replaces all permission bits, leaving the file readable by its owner and writable by no
    // one.
    fs::permissions(read_only, fs::perms::owner_read);
    const auto opened = host::open_lock_file(read_only);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto lock = host::try_lock(*opened);
    ASSERT_TRUE(lock);
    EXPECT_EQ(*lock, host::Lock::taken);
  }
}

TEST_F(HostFiles, NamesThatMustBeNewAreNeverTakenOver) {
  const auto kept = file("KEPT.DAT", "kept");
  const auto made = host::open(kept, {host::Access::write, host::Create::only_new, host::Links::refuse});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().failure, host::Failure::exists);

  const auto other = file("OTHER.DAT", "other");
  // A plain POSIX rename would silently replace `kept`; this one must fail and leave both files
  // with their bytes.
  const auto renamed = host::rename_new(other, kept);
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().failure, host::Failure::exists);
  EXPECT_EQ(test_support::read_file(kept), "kept");
  EXPECT_EQ(test_support::read_file(other), "other");

  // A replacement is another file in the same place: its identity tells.
  const auto before = host::status(kept, host::Links::follow);
  // The status before had to be taken first, since the old file loses its name here. Both files
  // existed at the same time, so their identities cannot be equal.
  ASSERT_TRUE(host::replace(other, kept));
  const auto after = host::status(kept, host::Links::follow);
  ASSERT_TRUE(before && after);
  EXPECT_NE(before->identity, after->identity);
  EXPECT_EQ(test_support::read_file(kept), "other");
  EXPECT_FALSE(fs::exists(other));
}

TEST_F(HostFiles, PrivateFoldersAreNewEachTimeAndTheUsersAlone) {
  const auto first = host::make_private_folder(dir.path(), "game-resume-");
  const auto second = host::make_private_folder(dir.path(), "game-resume-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(first->filename().string().rfind("game-resume-", 0), 0U);
  // Six characters follow the prefix; they are what makes the two names differ.
  EXPECT_EQ(first->filename().string().size(), std::string("game-resume-").size() + 6);
  const auto info = host::status(*first, host::Links::refuse);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, host::Kind::folder);
  EXPECT_TRUE(info->owned_by_user);
  // The mask leaves only the bits for the group and for others, and none of them may be set.
  EXPECT_EQ(fs::status(*first).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

}  // namespace
