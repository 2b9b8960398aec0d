// The bounded reader of the tools' input files: what it refuses, and where the bound falls.
#include "tools/replay/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <variant>

#include "support/test_support.h"

namespace {

using tools::NotRead;
using tools::read_bounded_file;
using tools::ReadRefusal;

constexpr std::size_t bound = 16;

class ToolsSmallFile : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    test_support::write_file(path, bytes);
    return path;
  }
  test_support::ScratchDir dir;
};

TEST_F(ToolsSmallFile, ReadsARegularFileUpToTheBoundAndNotOneBytePast) {
  const std::string exact(bound, 'x');
  const auto at_bound = read_bounded_file(file("exact.txt", exact), bound);
  ASSERT_TRUE(std::holds_alternative<std::string>(at_bound));
  EXPECT_EQ(std::get<std::string>(at_bound), exact);

  const auto empty = read_bounded_file(file("empty.txt", ""), bound);
  ASSERT_TRUE(std::holds_alternative<std::string>(empty));
  EXPECT_EQ(std::get<std::string>(empty), "");

  const auto past = read_bounded_file(file("past.txt", exact + "y"), bound);
  ASSERT_TRUE(std::holds_alternative<ReadRefusal>(past));
  EXPECT_EQ(std::get<ReadRefusal>(past).why, NotRead::too_large);
}

TEST_F(ToolsSmallFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path path;
    NotRead why;
  };
  const Case cases[] = {
      {"a folder", dir.path(), NotRead::folder},
      {"a FIFO no one writes to", fifo, NotRead::fifo},
      {"a device that never ends", "/dev/zero", NotRead::device},
      {"no file at all", dir.path() / "missing.txt", NotRead::system_error},
  };
  for (const Case& c : cases) {
    const auto read = read_bounded_file(c.path, bound);
    ASSERT_TRUE(std::holds_alternative<ReadRefusal>(read)) << c.name;
    EXPECT_EQ(std::get<ReadRefusal>(read).why, c.why) << c.name;
  }
  EXPECT_EQ(std::get<ReadRefusal>(read_bounded_file(dir.path() / "missing.txt", bound)).error, ENOENT);
}

TEST_F(ToolsSmallFile, TheThrowingFormNamesTheFileAndTheBound) {
  const auto big = file("big.txt", std::string(bound + 1, 'x'));
  try {
    tools::read_small_file(big, bound, "the script");
    FAIL() << "a file past the bound was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the script " + big.string() + " is larger than 16 bytes");
  }
  EXPECT_EQ(tools::read_small_file(file("ok.txt", "wait 1\n"), bound, "the script"), "wait 1\n");
}

}  // namespace
