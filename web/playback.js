// The controls of a game played back from a link: play and pause, the speed (1x, 2x, 8x), the
// scrubber, and "Play from here". The program plays the journal back; a point chosen on the
// scrubber is reached by opening the link again from there, the game played at full speed up
// to it without picture or sound; "Play from here" opens it again to go on live from the key
// shown, as an interrupted game is resumed.
(function () {
  var share = Module.cgaShare;
  var playback = share.playback;
  if (!playback || playback.live) return;
  var controls = null, scrubber = null, place = null, pause = null;
  var speedButtons = [];
  var timer = 0;

  function keysNow() { return Module._cga_playback_keys(); }
  function shown() { return Module._cga_playback_shown() !== 0; }

  function button(label, title, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (title) b.title = title;
    b.addEventListener('click', function (event) {
      event.currentTarget.blur();
      action();
    });
    controls.appendChild(b);
    return b;
  }

  function send() { Module._cga_playback_control(playback.speed, playback.paused ? 1 : 0); }

  function update() {
    var keys = keysNow();
    if (document.activeElement !== scrubber) scrubber.value = String(keys);
    place.textContent = 'key ' + keys + ' of ' + playback.keys + (shown() ? '' : ' (finding the moment...)');
    pause.textContent = playback.paused ? 'Play' : 'Pause';
    speedButtons.forEach(function (b) { b.setAttribute('aria-pressed', String(Number(b.dataset.speed) === playback.speed)); });
  }

  // The link opened again with `options` beside it.
  function reopen(options) {
    location.replace(share.address(new URLSearchParams(location.hash.slice(1)).get('game'), options));
    location.reload();
  }

  function start(total) {
    Module.cgaNotice('loading', null);
    Module.cgaNotice('playback', playback.at > 0 ? 'A shared game, from key ' + playback.at + ':' : 'A shared game:');
    controls = document.getElementById('playback-controls');
    pause = button('Pause', 'Pause or go on (the game as it was played)', function () {
      playback.paused = !playback.paused;
      send();
      update();
    });
    [1, 2, 8].forEach(function (speed) {
      var b = button(speed + '\u00d7', 'Play at ' + speed + ' times the speed', function () {
        playback.speed = speed;
        send();
        update();
      });
      b.dataset.speed = String(speed);
      speedButtons.push(b);
    });
    scrubber = document.createElement('input');
    scrubber.type = 'range';
    scrubber.id = 'scrubber';
    scrubber.min = '0';
    scrubber.max = String(total);
    scrubber.value = String(playback.at);
    scrubber.title = 'Go to a key of the game: played up to it at full speed, then shown from there';
    scrubber.addEventListener('change', function () {
      reopen({ at: scrubber.value, speed: playback.speed, paused: playback.paused ? 1 : 0 });
    });
    controls.appendChild(scrubber);
    place = document.createElement('span');
    controls.appendChild(place);
    button('Play from here', 'Take over: the game goes on live from this key, yours to play', function () {
      reopen({ at: keysNow(), live: 1 });
    }).id = 'play-from-here';
    controls.hidden = false;
    update();
    timer = setInterval(update, 250);
  }

  function over() {
    clearInterval(timer);
    if (controls) update();
    Module.cgaNotice('playback-over', 'The shared game is over.', [
      { label: 'Watch it again', action: function () { reopen({ speed: playback.speed }); } },
      { label: 'Play a new game', action: share.newGame },
    ]);
  }

  Module.cgaPlayback = { start: start, over: over };
})();
