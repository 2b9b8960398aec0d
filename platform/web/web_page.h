#pragma once
// The page's side of the web back end: the few JavaScript functions of web/cga_library.js that
// the back end calls. Only the web back end includes this.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::web_page {

enum class State { running = 0, waiting = 1, ended = 2 };

// Suspends the program and returns to the browser until `ms` have passed (never, if negative)
// or wake() is called.
void wait(double ms);
// Ends a wait() early: a key has arrived.
void wake();
// A rectangle of the picture, in dots.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// Replaces the part `at` of the page's picture of `width` x `height` dots with `rgba` (at's
// RGBA dots, row by row); a picture of another size is started over, black but for `at`.
void show(std::span<const std::uint8_t> rgba, Rect at, int width, int height);
// Has the page call cga_display_frame at its first display frame after `ms` have passed
// (at its next one if 0), in place of any such call asked for before.
void request_draw(double ms);
void set_state(State state);
// Stores the program's files in the browser's lasting store; false if the store refused them.
bool store_files();
// Takes the hold that all the site's pages share on updating their files, and brings the
// page's copy of them up to date from the store; the program waits for both.
void begin_shared_update();
void end_shared_update();
// The page's audio output rate, 0 while it has not started its audio.
int audio_rate(double epoch_ms);
// Plays `samples`, the first of which is sample number `first` after count 0, which was at
// `epoch_ms` on the page's clock.
void play_audio(std::span<const float> samples, std::int64_t first, double epoch_ms);
void toggle_fullscreen();
// Whether this page holds the journal name `slot` (an index into journal::journal_names): no
// other open page of the site keeps its game there.
bool journal_free(std::size_t slot);
// The game keeps its journal under the name `slot` from now on: the page stores that file in the
// browser as it grows, and lets the other pages have the names it does not use.
void keep_journal(std::size_t slot);
// Offers the player to resume the interrupted game; the program waits for the answer.
bool offer_resume();
// A link the page was opened with cannot be played: `sentence` says why.
void playback_refused(const std::string& sentence);
// The playback of a link has begun; its journal holds `keys` keys.
void playback_started(std::size_t keys);
// Something the player should know about the playback under way, in a sentence.
void playback_said(const std::string& sentence);

}  // namespace platform::web_page
