// busjump in a browser tab. The page has loaded the site's stored journals into the journal
// folder before this starts.
#include "busjump/game.h"
#include "cli/version.h"
#include "platform/web/page_journal.h"
#include "services/session.h"

int main() {
  // The page's message line needs no program name before the game's own messages.
  services::ProgramRunner runner;
  return platform::run_in_page(
      {"busjump", cli::package_version, "Bus-Leaper", {}},
      [&runner](platform::Platform& host, const std::filesystem::path& folder) {
        return busjump::run_busjump(host, folder, runner);
      },
      [&runner](const std::filesystem::path& folder) { services::move_program_folder(runner, folder); });
}
