#pragma once
// Runs the replay program as a child process, as a user would from a shell, and reports how it
// ended, what it wrote to standard error and how much memory it needed at most.
#include <chrono>
#include <string>
#include <vector>

namespace replay_child {

struct Outcome {
  int status = -1;         // the exit status, or 128 + the signal that ended it
  bool timed_out = false;  // killed after the time-out
  std::string errors;      // standard error
  long peak_rss_kb = 0;    // the child's largest resident set
};

// `args` follow the program name; `extra_env` ("NAME=value") is added to this process's
// environment. Standard input and output are /dev/null.
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {},
            std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace replay_child
