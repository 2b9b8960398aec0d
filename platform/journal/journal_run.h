#pragma once
// A game in its window with its journal, NAME.journal in the program's folder: a new game
// starts a new journal; a resumed game first replays the unfinished one at full speed, without
// window or sound, and then goes on in the window from exactly there, the journal with it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/journal/journal_file.h"
#include "platform/platform.h"

namespace platform {

struct JournalledProgram {
  std::string name;     // "minigolf": its journal is minigolf.journal
  std::string version;  // the version the journal's header names
  std::string window_title;
  journal::ProgramFiles files;  // the files of its folder its journal checks and carries
};

// The whole program on a back end, with the folder it sees as its current directory.
using ProgramBody = std::function<int(Platform&, const std::filesystem::path& folder)>;
// Makes the running program see `folder` as its current directory from now on.
using FolderMove = std::function<void(const std::filesystem::path& folder)>;

// Runs `body` in `folder` (empty: the process's own) and returns its status; the journal is
// kept in that folder. A resumed game is replayed in a private folder holding the checked files
// and the journal's copy of the kept files, and `move_folder` moves it into `folder` when it
// goes on live. With `resume`, a journal that cannot be resumed (damaged, another program's,
// checked files changed since, or one the program no longer follows) is refused
// with the reason on standard error and status 1, the folder left as it was; without an
// unfinished journal a new game starts. Throws std::runtime_error when no window can be opened.
int run_journalled(const JournalledProgram& program, const std::filesystem::path& folder, bool resume,
                   const ProgramBody& body, const FolderMove& move_folder);

}  // namespace platform
