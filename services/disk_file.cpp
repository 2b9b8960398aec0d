/*
 * Opens, reads and replaces text files for the services layer on top of the host calls, turning
 * host failures into the smaller set of Refusal values. Reading goes through a size check and
 * stops at an end mark; appending first cuts the file at that mark. Files meant to take another's
 * place are made beside it under a random name and stay locked while their handle is open. That
 * lock is how remove_stale_private tells a file still being written from an abandoned one.
 */
#include "services/internal/disk_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

namespace services::disk {
namespace {

// Text stops at the first such byte: read_text drops it and what follows, and position_for_append
// cuts the file there.
constexpr char end_mark = 26;
constexpr std::uint64_t record_size = 128;
// Far beyond any file the games keep; a bound so that a device posing as a file cannot
// read forever.
constexpr std::size_t largest_text = std::size_t{64} << 20;

}  // namespace

Refusal refusal_of(const host::FileError& error) {
  switch (error.failure) {
    case host::Failure::missing: return Refusal::missing;
    case host::Failure::dangling_link: return Refusal::dangling_link;
    case host::Failure::too_large: return Refusal::too_large;
    case host::Failure::no_room: return Refusal::no_room;
    case host::Failure::link:  // where a link is refused, it is a refusal like any other
    case host::Failure::exists:
    case host::Failure::denied: return Refusal::denied;
    // Any failure that host::not_a_file does not claim ends up as denied.
    default: return host::not_a_file(error.failure) ? Refusal::not_a_file : Refusal::denied;
  }
}

// The size is asked of the open handle, not the path, so it belongs to the very file that will be
// read. Exactly largest_text bytes still passes.
host::Result<host::File> open_for_reading(const std::string& host) {
  auto file = host::open(path_of(host), {});
  if (!file) return file;
  const auto info = host::status(*file);
  if (!info) return info.error();
  if (info->size > largest_text) return host::FileError{host::Failure::too_large, "File too large"};
  return file;
}

// Without truncate the contents stay and nothing is positioned yet; position_for_append does that.
host::Result<host::File> open_for_writing(const std::string& host, bool truncate) {
  // Appending reads the file's last record, so it opens for both.
  const host::OpenMode mode{truncate ? host::Access::write : host::Access::read_write, host::Create::if_missing};
  auto file = host::open(path_of(host), mode);
  // Cut only once the file is known to be a regular one.
  if (file && truncate) {
    if (auto cut = host::truncate(*file, 0); !cut) return cut.error();
  }
  return file;
}

std::optional<std::string> final_target(const std::string& host) {
  auto target = host::final_target(path_of(host));
  if (!target) return std::nullopt;
  return target->string();
}

// A bare name such as "a.txt" has an empty parent, which becomes "." so that the result always
// names a folder.
std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A missing file is no obstacle, since nothing has to be replaced, but a dangling link is refused.
Refusal replaceable(const std::string& path) {
  const auto info = host::status(path_of(path), host::Links::follow);
  if (!info) return info.error().failure == host::Failure::missing ? Refusal::none : refusal_of(info.error());
  return info->kind == host::Kind::regular ? Refusal::none : Refusal::not_a_file;
}

namespace {

// Must agree with the six digits that create_private prints with %06x.
constexpr int private_letters = 6;

// Whether `name` is one that create_private makes for `stem` and `extension`.
bool private_name_of(const std::string& name, const std::string& stem, std::string_view extension) {
  // For stem "board" and extension ".tmp", "board-00ff3a.tmp" fits: 5 + 1 + 6 + 4 = 16 characters.
  const std::size_t length = stem.size() + 1 + private_letters + extension.size();
  if (name.size() != length || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '-' ||
      !name.ends_with(extension)) {
    return false;
  }
  // The cast matters: isxdigit is undefined for a negative char.
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size() + 1),
                     name.begin() + static_cast<std::ptrdiff_t>(stem.size() + 1 + private_letters),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Opened to make a file here and now, never through a link.
constexpr host::OpenMode new_file{host::Access::write, host::Create::only_new, host::Links::refuse};

}  // namespace

void remove_stale_private(const std::string& beside, std::string_view extension) {
  const std::filesystem::path place(beside);
  const std::string stem = place.stem().string();
  std::error_code error;
  const std::filesystem::path folder = place.parent_path().empty() ? "." : place.parent_path();
  // With the error code passed, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!private_name_of(entry.path().filename().string(), stem, extension)) continue;
    const auto file = host::open(entry.path(), {host::Access::read, host::Create::never, host::Links::refuse});
    if (!file) continue;
    // Held: a program is writing it now.
    const auto lock = host::try_lock(*file);
    if (!lock || *lock != host::Lock::taken) continue;
    (void)host::remove(entry.path());
  }
}

// Only a name already taken leads to another try; other failures return at once. The lock lives as
// long as the returned file's handle, so closing it makes the file look stale to
// remove_stale_private.
host::Result<PrivateFile> create_private(const std::string& beside, std::string_view extension) {
  constexpr int attempts = 100;
  const std::filesystem::path place(beside);
  const std::string stem = place.stem().string();
  const auto like = host::status(path_of(beside), host::Links::follow);
  std::random_device random;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    char letters[16];
    std::snprintf(letters, sizeof letters, "-%06x", random() & 0xFFFFFFu);
    const std::string path = (place.parent_path() / (stem + letters + std::string(extension))).string();
    auto file = host::open(path_of(path), new_file);
    if (!file) {
      if (file.error().failure == host::Failure::exists) continue;
      return file.error();
    }
    PrivateFile made{std::move(*file), path};
    // Held while it is written, so that a later save can tell it from one left by a crash.
    (void)host::try_lock(made.file);
    // Best effort: the new file takes over the permissions of `beside` if that exists, and a
    // failure here does not stop the save.
    if (like) (void)host::set_permissions(made.file, like->permissions);
    return made;
  }
  return host::FileError{host::Failure::exists, "File exists"};
}

// Two equal strings mean the same file, size and change time. Replacing the file normally alters
// the identity even if the size stays the same.
std::optional<std::string> version_of(const std::string& path) {
  const auto info = host::status(path_of(path), host::Links::follow);
  if (!info) return std::nullopt;
  return std::to_string(info->device) + ":" + std::to_string(info->identity) + ":" + std::to_string(info->size) + ":" +
         std::to_string(info->changed_ns);
}

// Fails if `path` already exists, even as a link; a missing `like` merely leaves the default
// permissions.
host::Result<void> create_empty(const std::string& path, const std::string& like) {
  const auto permissions = host::status(path_of(like), host::Links::follow);
  const auto made = host::open(path_of(path), new_file);
  if (!made) return made.error();
  if (permissions) (void)host::set_permissions(*made, permissions->permissions);
  return {};
}

host::Result<std::string> read_text(const host::File& file) {
  auto text = host::read_bounded(file, largest_text);
  if (!text) return text;
  const auto mark = std::find(text->begin(), text->end(), end_mark);
  text->erase(mark, text->end());
  return text;
}

host::Result<void> position_for_append(const host::File& file) {
  const auto info = host::status(file);
  if (!info) return info.error();
  // An empty file has no last record, and size - 1 would wrap around.
  if (info->size == 0) return {};
  // Size 300 gives 299 / 128 * 128 = 256, leaving 44 bytes to read. Subtracting 1 makes size 256
  // give 128, a full last record rather than an empty one.
  const std::uint64_t last_record = (info->size - 1) / record_size * record_size;
  std::array<char, record_size> record{};
  const auto wanted = static_cast<std::size_t>(info->size - last_record);
  std::size_t got = 0;
  while (got < wanted) {
    const auto n = host::read_at(file, last_record + got, std::span(record).subspan(got, wanted - got));
    if (!n) return n.error();
    // Zero bytes before `wanted` is reached would otherwise repeat forever.
    if (*n == 0) return host::FileError{host::Failure::denied, "The file shrank while it was read"};
    got += *n;
  }
  const auto* mark = std::find(record.data(), record.data() + wanted, end_mark);
  if (mark != record.data() + wanted) {
    // A mark at index 10 of the record starting at 256 cuts the file to 266 bytes, so new text
    // follows the old directly and is not hidden behind the mark.
    if (auto cut = host::truncate(file, last_record + static_cast<std::uint64_t>(mark - record.data())); !cut) {
      return cut;
    }
  }
  return host::seek_to_end(file);
}

}  // namespace services::disk
