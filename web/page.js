// The page around a game: the canvas and its layout, the files, the audio graph and the test
// hook window.cga. Runs inside the game's script before the program starts.
(function () {
  var game = Module.cgaGame;
  var params = new URLSearchParams(location.search);
  // A course of the player's own (?course=NAME), which the hole editor keeps in the site's
  // storage: the files and journals then take that name, so that the game is played in a folder
  // of its own and the hall of fame and journals of the site's course are not mixed with it.
  // Only a short plain name is taken: it becomes part of storage and folder names.
  if (game.holeFiles && params.has('course')) {
    game.course = /^[a-z0-9]{1,16}$/.test(params.get('course')) ? params.get('course') : '';
  }
  var aspectW = 4, aspectH = 3, frameHeight = 200;
  // Sound is scheduled this far behind the clock, so a buffer handed over late still plays whole.
  var audioLatency = 0.08;

  document.title = game.title;
  var screen = document.getElementById('screen');
  var canvas = document.getElementById('picture');
  var context = canvas.getContext('2d');
  var native = document.createElement('canvas');
  var nativeContext = native.getContext('2d');
  var pictureWidth = 0;
  // What has been drawn on the canvas: pictures, and the dots they covered.
  var shown = { draws: 0, dots: 0 };

  // The 4:3 picture as large as the tab allows, enlarged by whole factors in the canvas (sharp)
  // and stretched the small rest of the way by the browser (smooth). With sharp pixels chosen
  // there is no last stretch: the whole factors nearest the 4:3 shape that fit, the rest of the
  // room left black.
  var sharp = false;
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var w = screen.clientWidth, h = screen.clientHeight;
    var nativeW = pictureWidth || 640;
    var sx, sy;
    if (sharp) {
      // The largest factors that fit, each held to the other's 4:3 partner: a portrait screen
      // limits the factor across, and the one down follows it.
      var wide = frameHeight * aspectW / aspectH / nativeW;  // dots across for each dot down in 4:3
      var mostX = Math.max(1, Math.floor(w * ratio / nativeW));
      var mostY = Math.max(1, Math.floor(h * ratio / frameHeight));
      sx = Math.max(1, Math.min(mostX, Math.round(mostY * wide)));
      sy = Math.max(1, Math.min(mostY, Math.round(sx / wide)));
      w = nativeW * sx / ratio;
      h = frameHeight * sy / ratio;
    } else {
      if (w * aspectH > h * aspectW) w = Math.round(h * aspectW / aspectH);
      else h = Math.round(w * aspectH / aspectW);
      sx = Math.max(1, Math.floor(w * ratio / nativeW));
      sy = Math.max(1, Math.floor(h * ratio / frameHeight));
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    if (canvas.width !== nativeW * sx || canvas.height !== frameHeight * sy) {
      canvas.width = nativeW * sx;
      canvas.height = frameHeight * sy;
    }
    paint();
  }
  function paint() {
    context.imageSmoothingEnabled = false;
    if (pictureWidth) context.drawImage(native, 0, 0, canvas.width, canvas.height);
    else if (window.cgaCover) cgaCover(coverLine);
  }
  // The loading picture's line until the game's first picture replaces it.
  var coverLine = 'Loading the game...';
  // The tab's size, a line above the picture coming or going, the on-screen keys: all resize it.
  if (window.ResizeObserver) new ResizeObserver(function () { layout(); }).observe(screen);
  else window.addEventListener('resize', layout);

  // The choice of sharp pixels is the site's: every page and later visit keep it.
  var sharpKey = 'cga-sharp-pixels';
  var sharpButton = document.getElementById('sharp');
  function setSharp(on) {
    sharp = on;
    sharpButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    layout();
  }
  try {
    sharp = localStorage.getItem(sharpKey) === '1';
  } catch (e) { /* no storage: smooth, as by default */ }
  sharpButton.setAttribute('aria-pressed', sharp ? 'true' : 'false');
  sharpButton.addEventListener('click', function (event) {
    setSharp(!sharp);
    try {
      localStorage.setItem(sharpKey, sharp ? '1' : '0');
    } catch (e) { /* kept for this page only */ }
    event.currentTarget.blur();
  });

  // The full screen holds the on-screen keys too: a touch player plays on in it.
  var main = document.getElementById('main');
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (main.requestFullscreen) main.requestFullscreen();
  }
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    toggleFullscreen();
    event.currentTarget.blur();  // a space typed next goes to the game, not to the button
  });

  // The page's own lines to the player above the picture, one for each `key` ("loading",
  // "failure", "ended", ...): what is going on and, where the player can do something, a button
  // or a list of them.
  var notices = document.getElementById('notices');
  function notice(key, text, button) {
    var line = document.getElementById(key);
    if (!text) {
      if (line) line.remove();
      return;
    }
    if (!line) {
      line = document.createElement('p');
      line.id = key;
      notices.appendChild(line);
    }
    line.textContent = text;
    if (key === 'loading' && !pictureWidth) {
      coverLine = text;
      paint();
    }
    [].concat(button || []).forEach(function (each) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = each.label;
      b.addEventListener('click', each.action);
      line.appendChild(b);
    });
  }
  Module.cgaNotice = notice;
  var reload = { label: 'Try again', action: function () { location.reload(); } };
  function fail(text) {
    notice('loading', null);
    notice('failure', text, reload);
  }

  // The program's own error lines go to the bar; the runtime's reports of its own faults are
  // for the console only, and the player gets one sentence instead.
  var message = document.getElementById('message');
  var aborted = false;
  Module.printErr = function (text) {
    console.error(text);
    if (aborted) return;
    message.textContent += (message.textContent ? '\n' : '') + text;
  };
  Module.print = function (text) { console.log(text); };
  Module.onAbort = function () {
    aborted = true;
    fail('The game stopped on a fault of its own.');
  };

  // The code file is fetched here rather than by the runtime, so that its progress shows, a
  // server's content type does not matter, and a failure is told in words.
  var codeFile = location.pathname.replace(/^.*\//, '').replace(/\.html$/, '') + '.wasm';
  function fetchCode() {
    return fetch(codeFile, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('status ' + response.status);
      // A compressed transfer's length is not that of the code: then the progress is in KB.
      var total = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader();
      var parts = [], received = 0;
      function next() {
        return reader.read().then(function (part) {
          if (part.done) return new Blob(parts).arrayBuffer();
          parts.push(part.value);
          received += part.value.length;
          notice('loading', total ? 'Loading the game... ' + Math.min(99, Math.floor(received * 100 / total)) + ' %'
                                  : 'Loading the game... ' + Math.round(received / 1024) + ' KB');
          return next();
        });
      }
      return next();
    });
  }
  Module.instantiateWasm = function (imports, receive) {
    if (location.protocol === 'file:') {
      fail('This page cannot run from a file on the disk: start ./play web and open the address it prints, ' +
           'or put the site\'s folder on any web server.');
      notices.querySelector('#failure button').remove();
      return {};
    }
    fetchCode().then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports).then(function (made) {
        receive(made.instance, made.module);
      }, function (error) {
        console.error(error);
        fail('The game\'s code arrived damaged or incomplete.');
      });
    }, function (error) {
      console.error(error);
      fail('The game\'s code could not be fetched from the server: check the connection.');
    });
    return {};
  };

  // After the program's end: a key or a tap starts a new game, the page afresh.
  function ended() {
    if (Module.cgaShare.ended()) return;
    notice('ended', 'The game is over: press a key or tap the picture to play again.');
    var again = function (event) {
      if (event.type === 'keydown' && (event.altKey || event.ctrlKey || event.metaKey || event.key.length > 1 &&
                                       ['Enter', 'Escape', 'Backspace'].indexOf(event.key) < 0)) return;
      event.preventDefault();
      location.reload();
    };
    document.addEventListener('keydown', again);
    screen.addEventListener('pointerdown', again);
  }

  // The audio graph: a live context started by the player's first key or click, or, for tests
  // (?audio=offline&seconds=N), an offline one that renders on request.
  var audio = null;
  var epochMs = 0;
  function startAudio() {
    if (audio) {
      // Later gestures are not needed: a sleeping context is woken by the next sound.
      if (!audio.offline && !audio.started) wakeAudio();
      return;
    }
    var Live = window.AudioContext || window.webkitAudioContext;
    if (!Live) return;
    audio = { context: new Live(), offline: false, buffers: 0 };
    audio.context.resume().then(function () {
      audio.started = true;
      // The player's gesture has let the page play sound from now on; until there is some, the
      // context sleeps.
      if (audio.buffers === 0) restAudio();
      else restAudioSoon();
    });
  }
  function restAudio() {
    clearTimeout(audio.rest);
    audio.resting = true;
    audio.context.suspend();
  }
  function wakeAudio() {
    audio.resting = false;
    return audio.context.resume();
  }
  function restAudioSoon() {
    clearTimeout(audio.rest);
    audio.rest = setTimeout(restAudio, audioRestMs);
  }
  if (params.get('audio') === 'offline') {
    var rate = 48000;
    var seconds = Number(params.get('seconds')) || 30;
    audio = { context: new OfflineAudioContext(1, Math.round(rate * seconds), rate), offline: true, pieces: [] };
  } else {
    // A touch lets the page start sound only when the finger lifts.
    ['keydown', 'mousedown', 'touchstart', 'touchend', 'pointerup'].forEach(function (type) {
      document.addEventListener(type, startAudio, true);
    });
  }
  // A hidden page holds the game's clock: what is already on the audio graph waits with it, and
  // the next sound after the page is shown again wakes it.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden && audio && !audio.offline && audio.started) restAudio();
  });
  // A running audio context costs the tab CPU even when silent: it is put to sleep once the sound
  // has stopped for a while, and woken by the next buffer.
  var audioRestMs = 2000;
  function audioRate(epoch) {
    epochMs = epoch;
    if (!audio || (!audio.offline && !audio.started && audio.context.state !== 'running')) return 0;
    audio.started = true;
    return audio.context.sampleRate;
  }
  function playAudio(samples, first, epoch) {
    epochMs = epoch;
    var ctx = audio.context;
    if (!audio.offline) {
      restAudioSoon();
      // A context put to sleep may still say "running" until it is asleep.
      if (ctx.state !== 'running' || audio.resting) {
        var copy = new Float32Array(samples);
        wakeAudio().then(function () { schedule(copy, first); });
        return;
      }
    }
    schedule(samples, first);
  }
  function schedule(samples, first) {
    var ctx = audio.context;
    var rate = ctx.sampleRate;
    var when = first / rate;
    if (!audio.offline) {
      // Sample `first` is due at that time after the program's start, plus the fixed latency.
      var stamp = ctx.getOutputTimestamp();
      var atMs = epochMs + when * 1000;
      when = stamp.contextTime + (atMs - stamp.performanceTime) / 1000 + audioLatency;
    }
    audio.buffers++;
    if (audio.offline) audio.pieces.push([first, samples.length]);
    var buffer = ctx.createBuffer(1, samples.length, rate);
    buffer.copyToChannel(samples, 0);
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    var late = ctx.currentTime - when;
    if (late <= 0) source.start(when);
    else if (late < buffer.duration) source.start(ctx.currentTime, late);
  }

  Module.cgaPage = {
    // Only the part of the picture that changed is drawn, enlarged by the same whole factors:
    // the browser then composites only that part of the canvas (a blinking cursor is one cell).
    show: function (rgba, x, y, w, h, width, height) {
      if (shown.draws === 0) notice('loading', null);
      shown.draws++;
      shown.dots += w * h;
      if (native.width !== width || native.height !== height) {
        native.width = width;
        native.height = height;
      }
      nativeContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), x, y);
      if (width !== pictureWidth) {
        pictureWidth = width;
        layout();
        return;
      }
      var sx = canvas.width / width, sy = canvas.height / height;
      context.imageSmoothingEnabled = false;
      context.drawImage(native, x, y, w, h, x * sx, y * sy, w * sx, h * sy);
    },
    audioRate: audioRate,
    playAudio: playAudio,
    toggleFullscreen: toggleFullscreen,
    ended: ended,
  };

  Module.cgaState = 'running';
  window.cga = {
    // The adapter's current picture at its own resolution, RGBA.
    frame: function () {
      var ptr = Module.calledRun ? Module._cga_frame_rgba() : 0;
      if (!ptr) return { width: 0, height: 0, data: new Uint8ClampedArray(0) };
      var width = Module._cga_frame_width();
      return { width: width, height: frameHeight,
               data: new Uint8ClampedArray(HEAPU8.subarray(ptr, ptr + width * frameHeight * 4)) };
    },
    // "running", "waiting" (for the player) or "ended".
    state: function () { return Module.cgaState; },
    // [start, length, frequency] of every tone since the page started, in sub-ticks.
    tones: function () {
      var count = Module._cga_tone_count();
      var ptr = Module._cga_tone_log() >> 2;
      var tones = [];
      for (var i = 0; i < count; i++) {
        tones.push([HEAP32[ptr + 3 * i], HEAP32[ptr + 3 * i + 1], HEAP32[ptr + 3 * i + 2]]);
      }
      return tones;
    },
    // The bytes of a file in the game's folder (the hall of fame ZARIZ18.DAT), or null.
    readFile: function (name) {
      try {
        return FS.readFile(name);
      } catch (e) {
        return null;
      }
    },
    // The game's journal: its name, its bytes now and those the browser has stored, and
    // whether the page has storage for it.
    journal: function () { return Module.cgaJournal.state(); },
    // The game's clock in milliseconds since it started; it stands still while the page is hidden.
    clock: function () { return Module._cga_clock_ms(); },
    // The state of the page's live audio graph ("running", "suspended"), or "none" before the first gesture.
    audio: function () { return audio && !audio.offline ? audio.context.state : 'none'; },
    // A game played back from a link: the keys played back so far and in all, whether it shows
    // yet (past the point it started from), and the folder it plays in; null otherwise.
    playback: function () {
      var p = Module.cgaShare.playback;
      if (!p || p.live || !Module.calledRun) return null;
      return { keys: Module._cga_playback_keys(), total: p.keys, shown: Module._cga_playback_shown() !== 0,
               folder: Module.cgaShare.cString(Module._cga_playback_folder()) };
    },
    // The link "Share this game" offers, once made; null before.
    shareLink: function () { return Module.cgaShare.link; },
    // How many times the program has waited for a key that had not been typed yet.
    waits: function () { return Module._cga_waits(); },
    // How many times the program has come back from the browser after a wait.
    wakes: function () { return Module.cgaWakes || 0; },
    // How often the page has drawn on its canvas, and how many of the adapter's dots that took.
    draws: function () { return { count: shown.draws, dots: shown.dots }; },
    // The picture the canvas shows now, at the adapter's resolution as frame() gives it.
    shown: function () {
      if (!pictureWidth) return { width: 0, height: 0, data: new Uint8ClampedArray(0) };
      var sx = canvas.width / pictureWidth, sy = canvas.height / frameHeight;
      var all = context.getImageData(0, 0, canvas.width, canvas.height).data;
      var data = new Uint8ClampedArray(pictureWidth * frameHeight * 4);
      for (var y = 0; y < frameHeight; y++) {
        for (var x = 0; x < pictureWidth; x++) {
          var from = ((y * sy) * canvas.width + x * sx) * 4, to = (y * pictureWidth + x) * 4;
          for (var c = 0; c < 4; c++) data[to + c] = all[from + c];
        }
      }
      return { width: pictureWidth, height: frameHeight, data: data };
    },
    // With ?audio=offline: the pieces of sound handed to the graph, as [first sample, samples]
    // at the graph's rate. A page held up for longer than the sound catches up on leaves gaps.
    audioPieces: function () {
      return audio && audio.offline ? { rate: audio.context.sampleRate, pieces: audio.pieces.slice() } : null;
    },
    // With ?audio=offline: renders the audio graph and gives the loudness (RMS) of each stretch
    // of `ms` milliseconds from the start.
    renderAudio: function (ms) {
      if (!audio || !audio.offline) return Promise.reject(new Error('not an offline audio page'));
      return audio.context.startRendering().then(function (buffer) {
        var data = buffer.getChannelData(0);
        var step = Math.round(buffer.sampleRate * ms / 1000);
        var levels = [];
        for (var start = 0; start + step <= data.length; start += step) {
          var sum = 0;
          for (var i = start; i < start + step; i++) sum += data[i] * data[i];
          levels.push(Math.sqrt(sum / step));
        }
        return levels;
      });
    },
  };
  layout();
})();
