#pragma once
// The back end for a browser tab: the picture on the page's canvas, keys from the page, the
// browser's clock, the speaker through Web Audio. Every wait returns to the browser (the
// program is suspended and resumed by ASYNCIFY), so the page stays live and nothing spins.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class WebPlatform final : public Platform {
 public:
  WebPlatform();
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  Counts now() override;
  TimeOfDay time_of_day() override;
  void present(const Frame& frame) override;
  std::optional<KeyEvent> take_key() override;
  void sleep_until(Counts deadline) override;
  void wait_for_key() override;
  void idle() override;
  void start_tone(const ToneEntry& entry) override;
  void stop_tones(Counts at) override;
  void hold_after_error() override;
  bool make_files_durable() override;
  bool hold_for_update(const std::string& name, const std::function<HoldTry()>& try_take, Counts notice_after,
                       const std::function<void()>& notice) override;
  void update_ended(const std::string& name) override;

  // Tells the page the program has ended.
  void ended();

  // The back end's state, defined with it; the page's test hook reads it too.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
