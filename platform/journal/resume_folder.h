#pragma once
// The private folder a resumed game is replayed in: the player's checked files and the journal's
// own copy of the files the game rewrites, so that the replay writes nothing into the player's
// folder. What the replay reads of a shared file comes from the journal; what it writes here
// goes with the folder: an update the interrupted run did not finish is made again live.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/host_files.h"
#include "platform/journal/journal_file.h"
#include "platform/journal/journal_format.h"

namespace platform::journal {

class ResumeFolder {
 public:
  // Makes the folder in the user's runtime folder (else the temporary folder), held for as long
  // as this lives, after removing those that resumes killed on the way left there; with `holes` (names of checked files
  // of `real`) copied from `real` and the files `header` carries whole. Throws std::runtime_error.
  ResumeFolder(std::filesystem::path real, const std::vector<std::string>& holes, const Header& header);
  ~ResumeFolder();
  ResumeFolder(const ResumeFolder&) = delete;
  ResumeFolder& operator=(const ResumeFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path real_;
  std::filesystem::path path_;
  host::File held_;  // the open, locked file that tells this folder is in use
};

// The folder to replay a game whose journal began with `header` in, for a program whose files
// are `files`, from the player's `folder`: the checked files, found as the journal saw them,
// copied aside with what the journal carries whole. Else why the game cannot be resumed.
std::variant<std::unique_ptr<ResumeFolder>, std::string> replay_folder_for(const std::filesystem::path& folder,
                                                                           const ProgramFiles& files,
                                                                           const Header& header);

}  // namespace platform::journal
