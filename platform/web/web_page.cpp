/*
 * Passes the web back end's calls on to JavaScript functions with C linkage, turning spans,
 * strings, enums and 64-bit counts into the pointers and plain numbers that cross that boundary.
 * It keeps no state, and results come back as int, where nonzero means true for the yes-or-no
 * calls.
 */
#include "platform/web/web_page.h"

// Defined in web/cga_library.js.
extern "C" {
void cga_wait(double ms);
void cga_wake();
void cga_show(const std::uint8_t* rgba, int x, int y, int w, int h, int width, int height);
void cga_request_draw(double ms);
void cga_set_state(int state);
int cga_store_files();
void cga_begin_shared_update();
void cga_end_shared_update();
int cga_audio_rate(double epoch_ms);
void cga_play_audio(const float* samples, int count, double first, double epoch_ms);
void cga_toggle_fullscreen();
int cga_journal_free(int slot);
void cga_keep_journal(int slot);
int cga_offer_resume();
void cga_playback_refused(const char* sentence);
void cga_playback_started(int keys);
void cga_playback_said(const char* sentence);
}

namespace platform::web_page {

void wait(double ms) { cga_wait(ms); }
void wake() { cga_wake(); }
// The byte count is not passed: `rgba` must hold at.width * at.height * 4 bytes, so an 8 x 16
// rectangle needs 512.
void show(std::span<const std::uint8_t> rgba, Rect at, int width, int height) {
  cga_show(rgba.data(), at.x, at.y, at.width, at.height, width, height);
}
void request_draw(double ms) { cga_request_draw(ms); }
// The page sees only the number, so renumbering State changes what it is told.
void set_state(State state) { cga_set_state(static_cast<int>(state)); }
bool store_files() { return cga_store_files() != 0; }
void begin_shared_update() { cga_begin_shared_update(); }
void end_shared_update() { cga_end_shared_update(); }
int audio_rate(double epoch_ms) { return cga_audio_rate(epoch_ms); }
// A double holds whole sample numbers exactly up to 2^53.
void play_audio(std::span<const float> samples, std::int64_t first, double epoch_ms) {
  cga_play_audio(samples.data(), static_cast<int>(samples.size()), static_cast<double>(first), epoch_ms);
}
void toggle_fullscreen() { cga_toggle_fullscreen(); }
bool journal_free(std::size_t slot) { return cga_journal_free(static_cast<int>(slot)) != 0; }
void keep_journal(std::size_t slot) { cga_keep_journal(static_cast<int>(slot)); }
bool offer_resume() { return cga_offer_resume() != 0; }
// The pointer lasts only as long as the caller's string.
void playback_refused(const std::string& sentence) { cga_playback_refused(sentence.c_str()); }
void playback_started(std::size_t keys) { cga_playback_started(static_cast<int>(keys)); }
void playback_said(const std::string& sentence) { cga_playback_said(sentence.c_str()); }

}  // namespace platform::web_page
