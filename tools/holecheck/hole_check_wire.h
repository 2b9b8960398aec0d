#pragma once
// Reports passed whole from a worker process that checked a hole to the process that asked.
#include <string>
#include <string_view>

#include "tools/holecheck/hole_check.h"

namespace tools::hole_check {

std::string pack(const HoleReport& report);
// Throws std::runtime_error when the bytes are not a whole packed report.
HoleReport unpack(std::string_view bytes);

}  // namespace tools::hole_check
