#pragma once
// A game played back in its page from a link: the journal answers every call the player once
// answered, and the page's clock, picture and sound show it as it went, at 1x, 2x or 8x, with
// a pause. A start point given in keys is reached first at full speed, without picture or
// sound, and the playback goes on from there.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal/journal_format.h"
#include "platform/journal/journal_run.h"
#include "platform/web/web_platform.h"

namespace platform {

// The folder where the page puts what a link it was opened with holds, once it has read it
// (with the browser's own deflate reader): `build` the version that made it, `journal` its
// game, `carried` the names of the hole files it carries, one a line, and those files in
// holes/; or `refused` the sentence that refuses it. `options` holds the numbers "AT LIVE
// PAUSED SPEED".
inline constexpr const char* page_playback_folder = "/playback";

struct PlaybackRequest {
  std::string refused;  // why the page cannot read the link, in a sentence
  std::string build;
  std::string journal;
  std::vector<std::string> carried;
  std::size_t at = 0;  // the keys played back at full speed before the playback shows
  bool live = false;   // "Play from here": the game goes on live after `at` keys
  bool paused = false;
  int speed = 1;
};

// The link the page was opened with, if any.
std::optional<PlaybackRequest> playback_request();

// The record of `journal` that holds its `keys`-th key (counting from 0), or the number of its
// records when it holds fewer keys.
std::size_t record_of_key(const journal::Journal& journal, std::size_t keys);

// Plays `journal` back on `page` in `folder` (a folder prepared with its files) and returns
// the program's status. Says in the page's playback notice when the journal and the program
// part.
int play_back(WebPlatform& page, const JournalledProgram& program, journal::Journal journal,
              const std::filesystem::path& folder, const PlaybackRequest& request, const ProgramBody& body);

}  // namespace platform
