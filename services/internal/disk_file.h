#pragma once
// Inside the service layer only: what the sequential files need of the host's files beyond a
// plain open, and the refusals in the machine's own terms. Failures come back as the host's
// FileError; refusal_of names them as the machine does, and the file service turns that into
// its fatal error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_files.h"

namespace services::disk {

namespace host = platform::host;

// Why the host would not give a file, as the machine tells it. A reading of a shared file
// carries one in its answer, which journals keep: the values never change.
enum class Refusal : std::uint8_t {
  none = 0,
  missing = 1,        // no file of that name
  dangling_link = 2,  // a symbolic link whose target is missing
  not_a_file = 3,     // a folder, a FIFO, a device: anything but a regular file
  too_large = 4,      // far larger than any text of the machine
  no_room = 5,        // the disk or the quota is full
  denied = 6,         // any other refusal of the system
};

Refusal refusal_of(const host::FileError& error);

// The host path of the machine's `host` name (UTF-8).
inline std::filesystem::path path_of(const std::string& host) { return host::utf8_path(host); }

// Both opens never block (a FIFO or a device is refused, not waited on) and give only regular
// files. Opening for writing creates a missing file, but never through a dangling link. A file
// for reading far larger than any text of the machine is refused.
host::Result<host::File> open_for_reading(const std::string& host);
host::Result<host::File> open_for_writing(const std::string& host, bool truncate);

// Where writing to `host` lands: `host` itself, or the final target of a symbolic link.
// Nothing when it is a link whose target is missing.
std::optional<std::string> final_target(const std::string& host);
// The folder that holds `path` ("." for a bare name).
std::string folder_of(const std::string& path);

// Whether a new file may take the place of `path`: a regular file or none (Refusal::none).
Refusal replaceable(const std::string& path);

// A new file, empty, open for writing, in the folder of `beside` under a name no other program
// uses (the stem of `beside`, random letters, `extension`). It is created exclusively and never
// through a link, and takes the permissions of `beside` when that exists.
struct PrivateFile {
  host::File file;
  std::string path;
};
// Removes the private files that create_private made beside `beside` and that no program holds
// any more (one stopped while it wrote one). Run while holding the file's update lock, so that
// no other program is between making its private file and locking it.
void remove_stale_private(const std::string& beside, std::string_view extension);
host::Result<PrivateFile> create_private(const std::string& beside, std::string_view extension);

// The token that tells one version of `path` from the next (a replaced file is another file, a
// written one has another size or time of change); nothing when there is no such file.
std::optional<std::string> version_of(const std::string& path);

// Makes `path` as a new empty file with the permissions of `like`; never through a link.
host::Result<void> create_empty(const std::string& path, const std::string& like);

// The file's bytes from its start up to (not including) the first byte 26, or all of them;
// a file too large to be a text of the machine is refused.
host::Result<std::string> read_text(const host::File& file);

// Puts the writing point of a file that already has text where an appended text must start:
// at the first byte 26 within its last 128-byte record (cutting the file there), else at the end.
host::Result<void> position_for_append(const host::File& file);

}  // namespace services::disk
