#pragma once
// The private folder a resumed game is replayed in: the player's hole files and the journal's
// own copy of the files the game rewrites, so that the replay reads what the interrupted run
// read and writes nothing into the player's folder. Once the game goes on live, the writes the
// replay made that the interrupted run never confirmed are brought into the player's folder.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/journal/journal_format.h"

namespace platform::journal {

class ResumeFolder {
 public:
  // Makes the folder in the temporary folder, with `holes` (names of hole files of `real`)
  // copied from `real` and the files `header` carries whole. Throws std::runtime_error.
  ResumeFolder(std::filesystem::path real, const std::vector<std::string>& holes, const Header& header);
  ~ResumeFolder();
  ResumeFolder(const ResumeFolder&) = delete;
  ResumeFolder& operator=(const ResumeFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Takes the folder as it is now as the base of the next bring_over, copying nothing.
  void settle();
  // Brings every file other than the hole files that is new or changed since the base into the
  // player's folder, each written under a private name and renamed into place; a file gone
  // since the base goes from the player's folder too when it holds what the base held (a
  // replacement's private file, renamed meanwhile). Then settles. False when the disk refuses.
  bool bring_over();

 private:
  std::map<std::string, std::string> contents() const;

  std::filesystem::path real_;
  std::filesystem::path path_;
  std::map<std::string, std::string> base_;
};

}  // namespace platform::journal
