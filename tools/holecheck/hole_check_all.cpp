#include "tools/holecheck/hole_check_all.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace tools::hole_check {

namespace {

// Threads for a run of many holes: the whole study of a hole takes seconds.
constexpr std::size_t most_threads = 8;

std::size_t thread_count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most_threads); }

}  // namespace

// Each hole is checked on a machine of its own, on a few threads that take the files in turn;
// the reports keep the files' order. An exception on a thread ends the run once all have stopped.
std::vector<HoleReport> check_all(std::span<const std::filesystem::path> files, Pictures pictures) {
  std::vector<HoleReport> reports(files.size());
  std::atomic<std::size_t> next_file{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      for (std::size_t i = next_file++; i < files.size(); i = next_file++) {
        reports[i] = check_file(files[i], pictures);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> held(failure_lock);
      if (!failure) failure = std::current_exception();
      next_file = files.size();
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t w = 1; w < std::min(files.size(), thread_count()); ++w) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return reports;
}

}  // namespace tools::hole_check
