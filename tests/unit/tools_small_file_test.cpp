// The tools' input files: why one is not read, said with the file's name and the bound.
#include "tools/replay/small_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/test_support.h"

namespace {

// The expected message below spells out 16, so the two must change together.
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

TEST_F(ToolsSmallFile, TheRefusalNamesTheFileAndTheBound) {
  // One byte past the bound, so 17 bytes are already too many.
  const auto big = file("big.txt", std::string(bound + 1, 'x'));
  try {
    tools::read_small_file(big, bound, "the script");
    FAIL() << "a file past the bound was read";
  } catch (const std::runtime_error& e) {
    // The whole text is compared: the caller's name for the file, its path, then the bound.
    EXPECT_EQ(std::string(e.what()), "the script " + big.string() + " is larger than 16 bytes");
  }
  // Seven bytes, under the bound, come back unchanged, newline included.
  EXPECT_EQ(tools::read_small_file(file("ok.txt", "wait 1\n"), bound, "the script"), "wait 1\n");
}

}  // namespace
