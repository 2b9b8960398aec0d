#pragma once
// Many hole files checked side by side, each on a quiet machine of its own.
#include <filesystem>
#include <span>
#include <vector>

#include "tools/holecheck/hole_check.h"

namespace tools::hole_check {

// One report per file, in the files' order, each as check_file makes it.
std::vector<HoleReport> check_all(std::span<const std::filesystem::path> files, Pictures pictures = Pictures::none);

}  // namespace tools::hole_check
