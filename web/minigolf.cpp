// minigolf in a browser tab. The page has loaded the stored hall of fame and the site's hole
// files into the current folder, and the site's stored journals into the journal folder,
// before this starts.
#include "cli/version.h"
#include "golf/course.h"
#include "golf/flow.h"
#include "golf/hall_of_fame.h"
#include "platform/web/page_journal.h"
#include "services/session.h"

int main() {
  // The page's message line needs no program name before the game's own messages.
  services::ProgramRunner runner;
  return platform::run_in_page(
      {"minigolf", cli::package_version, "Minigolf", {golf::hole_file_names(), {golf::fame_file_name}}},
      [&runner](platform::Platform& host, const std::filesystem::path& folder) {
        return golf::run_minigolf(host, folder, runner);
      },
      [&runner](const std::filesystem::path& folder) { services::move_program_folder(runner, folder); });
}
