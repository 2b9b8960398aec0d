// The replay program as a user runs it: what it says and how it exits on input it cannot use,
// the sound file it writes, and the warning about keys the game can never see.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/replay_child.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// Past the bus game's title and instructions with the throttle open: it rides on, sounding its
// engine, until the time limit.
constexpr const char* busjump_ride =
    "wait 500\nkey space\nwait 500\nkey f1\nwait 500\ntype 6666666666\nwait 100000000\n";

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

class ReplayTool : public ::testing::Test {
 public:
  fs::path put(const std::string& name, const std::string& text) {
    const fs::path path = dir.path() / name;
    test_support::write_file(path, text);
    return path;
  }
  std::string out() const { return (dir.path() / "out").string(); }
  test_support::ScratchDir dir;
};

TEST_F(ReplayTool, RefusesInputItCannotUseWithAMessage) {
  struct Case {
    const char* name;
    std::function<Args(ReplayTool&)> args;
    int status;
    std::string message;  // a part of the line on standard error
  };
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = repeated("wait 1\n", 200000);  // 1.4 MB of valid lines
  const Case cases[] = {
      {"a folder",
       [](ReplayTool& t) {
         return Args{"busjump", t.dir.path().string(), t.out()};
       },
       2, "is a folder"},
      {"an endless device",
       [](ReplayTool& t) {
         return Args{"busjump", "/dev/zero", t.out()};
       },
       2, "/dev/zero is not a regular file"},
      {"a FIFO nobody writes to",
       [&](ReplayTool& t) {
         return Args{"busjump", fifo.string(), t.out()};
       },
       2, "fifo is not a regular file"},
      {"a script over a megabyte",
       [&](ReplayTool& t) {
         return Args{"busjump", t.put("big.txt", big).string(), t.out()};
       },
       2, "big.txt is larger than"},
      {"a missing script",
       [](ReplayTool& t) {
         return Args{"busjump", (t.dir.path() / "none").string(), t.out()};
       },
       2, "cannot read the script"},
      {"an endless time limit",
       [](ReplayTool& t) {
         return Args{"busjump", t.put("s.txt", "").string(), t.out(), "--limit", "inf"};
       },
       2, "--limit needs a number of seconds from 0 to 1e9, not \"inf\""},
      {"a time limit too long",
       [](ReplayTool& t) {
         return Args{"busjump", t.put("s.txt", "").string(), t.out(), "--limit", "2e9"};
       },
       2, "--limit needs a number of seconds from 0 to 1e9, not \"2e9\""},
      {"a WAV file that is a FIFO",
       [&](ReplayTool& t) {
         return Args{"busjump", t.put("s.txt", "wait 10\n").string(), t.out(), "--wav", fifo.string()};
       },
       2, "it is a FIFO, not a file"},
      {"a WAV file that is a folder",
       [](ReplayTool& t) {
         return Args{"busjump", t.put("s.txt", "wait 10\n").string(), t.out(), "--wav", t.dir.path().string()};
       },
       2, "cannot write " + (dir.path().string())},
      // A binary file as the script: its control bytes are shown, never sent to the terminal.
      {"control bytes in a script line",
       [](ReplayTool& t) {
         return Args{"busjump", t.put("b.txt", "\x1b[31mboom\x07\n").string(), t.out()};
       },
       2, "unknown command \"\\x1b[31mboom\\x07\""},
      // Three hundred years of waits: the key after them never comes before the limit.
      {"waits past any limit",
       [](ReplayTool& t) {
         return Args{"busjump", t.put("waits.txt", repeated("wait 1000000000\n", 10000) + "key space\n").string(),
                     t.out(), "--limit", "5"};
       },
       3, "time limit of 5 s reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = replay_child::run(c.args(*this), {}, std::chrono::seconds(60));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.rfind("replay: ", 0), 0u) << r.errors;
    EXPECT_EQ(r.errors.find_first_of("\x1b\x07"), std::string::npos) << r.errors;
    // An option's fault is not blamed on the script.
    if (std::string(c.message).rfind("--limit", 0) == 0) {
      EXPECT_EQ(r.errors.find("s.txt"), std::string::npos) << r.errors;
    }
  }
}

TEST_F(ReplayTool, WarnsOnceAboutKeysTheTypeAheadBufferCannotHold) {
  struct Case {
    const char* name;
    std::string script;
    std::string warning;  // empty: no warning at all
  };
  const Case cases[] = {
      // 10 + 6 + 1 keys at one moment: the 16th is on line 3, the 17th on line 4; after the wait
      // the count starts again, and lines 6-8 overflow a second moment.
      {"two moments over",
       "wait 500\ntype 0123456789\ntype abcdef\nkey enter\nwait 100\n"
       "type 012345678901234\ntype x\nkey space\ntype y\n",
       "script lines 3-4, 7-9 type"},
      // Fifteen at each moment, and break requests, which never enter the buffer.
      {"fifteen at a time", "type 012345678901234\nkey break ctrl-c\nwait 0\nwait 1\ntype 012345678901234\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = replay_child::run({"busjump", put("keys.txt", c.script).string(), out()});
    EXPECT_EQ(r.status, 0) << r.errors;
    const auto first = r.errors.find("warning");
    if (c.warning.empty()) {
      EXPECT_EQ(first, std::string::npos) << r.errors;
      continue;
    }
    EXPECT_NE(first, std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("warning", first + 1), std::string::npos) << "one warning only:\n" << r.errors;
    EXPECT_NE(r.errors.find(c.warning), std::string::npos) << r.errors;
  }
}

// The sound of 20 s of riding, as the writer that rendered the whole file in memory wrote it.
TEST_F(ReplayTool, WavBytesStayTheSame) {
  const fs::path wav = dir.path() / "ride.wav";
  const auto r = replay_child::run(
      {"busjump", put("ride.txt", busjump_ride).string(), out(), "--limit", "20", "--wav", wav.string()});
  EXPECT_EQ(r.status, 3) << r.errors;
  const std::string bytes = test_support::read_file(wav);
  EXPECT_EQ(bytes.size(), 1768454u);
  EXPECT_EQ(fnv1a(bytes), 0xc8942612d3a84f18ULL);
}

// Ten minutes of engine noise is a 53 MB file; writing it must not need memory in proportion.
TEST_F(ReplayTool, LongWavIsWrittenInSmallMemory) {
  const std::string script = put("ride.txt", busjump_ride).string();
  const fs::path wav = dir.path() / "ride.wav";
  // AddressSanitizer's quarantine would hold every freed block and hide what the writer keeps.
  const std::vector<std::string> env{"ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0"};
  const auto silent = replay_child::run({"busjump", script, out(), "--limit", "600"}, env);
  const auto sounded = replay_child::run({"busjump", script, out(), "--limit", "600", "--wav", wav.string()}, env);
  ASSERT_EQ(silent.status, 3) << silent.errors;
  ASSERT_EQ(sounded.status, 3) << sounded.errors;
  const auto wav_kb = static_cast<long>(fs::file_size(wav) / 1024);
  EXPECT_GT(wav_kb, 50'000);
  EXPECT_LT(sounded.peak_rss_kb - silent.peak_rss_kb, 16'000)
      << "peak " << sounded.peak_rss_kb << " KB with the WAV, " << silent.peak_rss_kb << " KB without";
}

}  // namespace
