#pragma once
// A game in its page with its journal, the same journal the window keeps. The page lends the
// journals a folder in memory: before the program starts it puts there the stored journals of
// the site that no open page holds, under the names the desktop gives them (minigolf.journal,
// minigolf-2.journal, ...), and while the game goes on it stores the one the game writes in the
// browser. An interrupted game found there is offered to the player; taken, it is replayed at
// full speed, without picture or sound, and goes on in the page from exactly there.
#include "platform/journal/journal_run.h"

namespace platform {

// The folder of the page's journals.
inline constexpr const char* page_journal_folder = "/journal";

// Runs `body` in the page, in the process's folder, with its journal, and returns its status;
// `move_folder` as for run_journalled. A resume that cannot be made (hole files changed since, a
// damaged journal) is said in the page's message line, and a new game starts. Never throws:
// what the program does not catch is said there too.
int run_in_page(const JournalledProgram& program, const ProgramBody& body, const FolderMove& move_folder);

}  // namespace platform
