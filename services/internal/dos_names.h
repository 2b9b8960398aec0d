#pragma once
// Inside the service layer only: how the machine's DOS file names map onto the session's folder
// (the program's current directory) on the host.
#include <string>
#include <string_view>
#include "services/machine.h"

namespace services::dos {

// The host name for `name`: the file of exactly that name if there is one, else a file whose
// name differs only in the case of letters, else `name` as given (for a file yet to be made).
// The host name lies in the session's folder. A name that could reach outside it is a fatal
// "Bad file name".
std::string host_name(Machine& m, std::string_view name, const char* operation);

// Whether anything of that host name is in the directory (a dangling link counts).
bool present(const std::string& host);

}  // namespace services::dos
