// The page's side of the web back end: what the program calls when it waits, draws, stores its
// files and plays sound. Linked into each game's script with --js-library.
mergeInto(LibraryManager.library, {
  cga_wait__deps: ['$Asyncify'],
  cga_wait: function (ms) {
    Module.cgaJournal.changed();
    return Asyncify.handleSleep(function (wakeUp) {
      var done = false;
      var timer = 0;
      var finish = function () {
        if (done) return;
        done = true;
        Module.cgaWakes = (Module.cgaWakes || 0) + 1;
        if (timer) clearTimeout(timer);
        Module.cgaWaker = null;
        wakeUp();
      };
      // setTimeout counts whole milliseconds and drops the rest: rounded down, the program would
      // wake just before what it waits for, and wait again for the fraction.
      if (ms >= 0) timer = setTimeout(finish, Math.ceil(ms));
      Module.cgaWaker = finish;
    });
  },

  // Called from a key handler inside the program: the program resumes once the handler is done.
  cga_wake: function () {
    var waker = Module.cgaWaker;
    if (waker) Promise.resolve().then(waker);
  },

  cga_show: function (ptr, x, y, w, h, width, height) {
    Module.cgaPage.show(HEAPU8.subarray(ptr, ptr + w * h * 4), x, y, w, h, width, height);
  },

  // The picture goes to the canvas at most once a display frame: the program asks, and the page
  // calls back at its next animation frame (after `ms`, for a blink), whatever the program is
  // doing then. A new request takes the place of the one pending.
  cga_request_draw: function (ms) {
    var draw = Module.cgaDraw || (Module.cgaDraw = { timer: 0, frame: 0 });
    if (draw.timer) clearTimeout(draw.timer);
    if (draw.frame) cancelAnimationFrame(draw.frame);
    draw.timer = 0;
    var atFrame = function () {
      draw.timer = 0;
      draw.frame = requestAnimationFrame(function () {
        draw.frame = 0;
        Module._cga_display_frame();
      });
    };
    if (ms > 0) draw.timer = setTimeout(atFrame, Math.ceil(ms));
    else atFrame();
  },

  cga_set_state: function (state) {
    Module.cgaState = ['running', 'waiting', 'ended'][state];
    if (state === 2) {
      Module.cgaJournal.ended();
      Module.cgaPage.ended();
    }
  },

  // The files reach IndexedDB before the program goes on: a save is not reported done early.
  cga_store_files__deps: ['$Asyncify'],
  cga_store_files: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.cgaFiles.store(function (stored) { wakeUp(stored ? 1 : 0); });
    });
  },

  // A shared file's update begins once this page holds the site's hold, its copy up to date.
  cga_begin_shared_update__deps: ['$Asyncify'],
  cga_begin_shared_update: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.cgaFiles.begin(function () { wakeUp(); });
    });
  },

  cga_end_shared_update: function () {
    Module.cgaFiles.end();
  },

  cga_audio_rate: function (epochMs) {
    return Module.cgaPage.audioRate(epochMs);
  },

  cga_play_audio: function (ptr, count, first, epochMs) {
    Module.cgaPage.playAudio(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + count), first, epochMs);
  },

  cga_toggle_fullscreen: function () {
    Module.cgaPage.toggleFullscreen();
  },

  cga_journal_free: function (slot) {
    return Module.cgaJournal.free(slot) ? 1 : 0;
  },

  cga_keep_journal: function (slot) {
    Module.cgaJournal.keep(slot);
  },

  // The program starts once the player has answered.
  cga_offer_resume__deps: ['$Asyncify'],
  cga_offer_resume: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.cgaJournal.offer(function (resume) { wakeUp(resume ? 1 : 0); });
    });
  },

  cga_playback_refused: function (sentence) {
    Module.cgaShare.refused(UTF8ToString(sentence));
  },

  cga_playback_started: function (keys) {
    Module.cgaShare.started(keys);
  },

  cga_playback_said: function (sentence) {
    Module.cgaShare.said(UTF8ToString(sentence));
  },
});
