/*
 * Turns the file name a program gives into a host path. host_name first refuses unusable names,
 * then prefers a file of exactly that spelling, then one that differs only in case. With neither,
 * the name comes back as typed, so a new file gets that spelling.
 */
#include "services/internal/dos_names.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "services/error.h"
#include "services/session.h"

namespace services::dos {
namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

bool acceptable(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is given because the list holds a NUL, at which a plain literal would end.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The first name, in byte order, that matches without regard to case, so that the choice
// among several such files does not depend on the directory's order.
std::optional<std::string> case_blind_match(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::optional<std::string> best;
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  // A folder that cannot be read sets ec and ends the loop, so the caller sees no match instead of
  // an exception.
  for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (same_letters(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
  }
  return best;
}

}  // namespace

bool present(const std::string& host) {
  std::error_code ec;
  // symlink_status does not follow the link, so a dangling link counts as present.
  return std::filesystem::exists(std::filesystem::symlink_status(host, ec));
}

std::string host_name(Machine& m, std::string_view name, const char* operation) {
  if (!acceptable(name)) fatal("Bad file name", operation);
  const std::filesystem::path& folder = current_folder(m);
  const auto in_folder = [&folder](std::string file) { return folder.empty() ? file : (folder / file).string(); };
  std::string exact = in_folder(std::string(name));
  if (present(exact)) return exact;
  const auto match = case_blind_match(folder, name);
  return match ? in_folder(*match) : exact;
}

}  // namespace services::dos
