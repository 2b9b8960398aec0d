// A game's link: "Share this game" at the end of a game, and the page opened with a link.
// The link is this page's address with `#game=` and the base64url of a raw deflate stream
// of "CGAGAME", the link format's number (1), the version of the build that played it (a byte
// of length, the text), the hole files it carries (a byte of count; for each a byte of name
// length, the name, four bytes of size least significant first, the bytes), then the game's
// journal. Hole files are carried only when the game was not played on the site's own: the
// names of those played are in /playback/carried when a link carried them, and a course of
// the player's own (?course=NAME, from the hole editor) carries every hole file it has. The program reads links; the page only makes them.
// Opened with a link, the page reads it and puts what it holds (or the sentence that refuses
// it) and the page's own options (&at=KEYS, &live=1, &paused=1, &speed=N) into /playback for
// the program before it starts.
(function () {
  var folder = '/playback';
  // A link's text is refused past this many characters, by the program and here alike.
  var longestLink = 64 * 1024;
  var fragment = new URLSearchParams(location.hash.slice(1));
  var linkText = fragment.get('game');
  var share = {
    // The page was opened with a link: how it is to be played.
    playback: linkText === null ? null : {
      at: Math.max(0, Math.floor(Number(fragment.get('at')) || 0)),
      live: fragment.get('live') === '1',
      paused: fragment.get('paused') === '1',
      speed: [1, 2, 8].indexOf(Number(fragment.get('speed'))) >= 0 ? Number(fragment.get('speed')) : 1,
      keys: 0,
      refused: false,
    },
    link: null,  // the link of the game just played, once made
  };
  Module.cgaShare = share;

  // The contents of the link's value, inflated; rejected with the sentence that refuses it.
  // The same checks as the desktop's replay makes, in the same words.
  var mostContents = 1 << 20;
  function inflated(text) {
    if (text.length > longestLink) {
      return Promise.reject(new Error('This link is longer than the ' + longestLink +
                                      ' characters a game\'s link may have, and is not played.'));
    }
    var notLink = new Error('This is not a game\'s link: its text is not what a link holds.');
    if (!text || !/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return Promise.reject(notLink);
    if (typeof DecompressionStream === 'undefined') return Promise.reject(new Error('This browser cannot open game links.'));
    var bytes = Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), function (c) { return c.charCodeAt(0); });
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var parts = [], size = 0;
    function next() {
      return reader.read().then(function (part) {
        if (part.done) return new Blob(parts).arrayBuffer().then(function (b) { return new Uint8Array(b); });
        size += part.value.length;
        if (size > mostContents) {
          reader.cancel();
          throw new Error('This link is damaged: it inflates to more than ' + mostContents + ' bytes.');
        }
        parts.push(part.value);
        return next();
      });
    }
    return next().catch(function (error) {
      throw error.message.indexOf('This link') === 0 ? error : new Error('This link is damaged: its stream is not whole.');
    });
  }

  // The link's contents into /playback: `build`, the hole files it carries in holes/ and their
  // names in `carried`, and `journal`; thrown with the sentence that refuses them.
  function unpack(bytes) {
    var at = 0;
    function take(count) {
      if (bytes.length - at < count) throw new Error('This link is damaged: it ends too soon.');
      at += count;
      return bytes.subarray(at - count, at);
    }
    function text(part) { return String.fromCharCode.apply(null, part); }
    if (text(bytes.subarray(0, 7)) !== 'CGAGAME') throw new Error('This is not a game\'s link.');
    take(7);
    var format = take(1)[0];
    if (format !== 1) {
      throw new Error('This link is of a link format (' + format + ') that this build does not read: it was made by ' +
                      'another build.');
    }
    var build = text(take(take(1)[0]));
    var count = take(1)[0];
    if (count > 64) throw new Error('This link is damaged: it names too many hole files.');
    FS.mkdir(folder + '/holes');
    var names = [];
    for (var i = 0; i < count; i++) {
      var name = text(take(take(1)[0]));
      if (!/^[^\/\\:.][^\/\\:]*$/.test(name)) throw new Error('This link is damaged: it carries a hole file without a plain name.');
      var size = take(4);
      FS.writeFile(folder + '/holes/' + name, take(size[0] | size[1] << 8 | size[2] << 16 | (size[3] << 24 >>> 0)));
      names.push(name);
    }
    if (names.length) FS.writeFile(folder + '/carried', names.join('\n') + '\n');
    FS.writeFile(folder + '/build', build);
    FS.writeFile(folder + '/journal', bytes.subarray(at));
  }

  function prepare() {
    FS.mkdir(folder);
    if (!share.playback) return;
    var p = share.playback;
    addRunDependency('cga-link');
    inflated(linkText).then(unpack).catch(function (error) {
      FS.writeFile(folder + '/refused', error.message);
    }).then(function () { removeRunDependency('cga-link'); });
    FS.writeFile(folder + '/options', p.at + ' ' + (p.live ? 1 : 0) + ' ' + (p.paused ? 1 : 0) + ' ' + p.speed);
    // Played on live, the game is the player's own from here: a reload resumes it as any
    // interrupted game, not from the link again.
    if (p.live) history.replaceState(null, '', location.pathname + location.search);
  }
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(prepare);
  // Another link pasted into the address of an open page is opened as the page is.
  window.addEventListener('hashchange', function () {
    if (new URLSearchParams(location.hash.slice(1)).has('game')) location.reload();
  });

  // The page with the link's fragment: `options` beside the link's own text.
  // A course of the player's own (?course=) is the player's alone: the link carries its holes.
  share.address = function (text, options) {
    var more = '';
    Object.keys(options || {}).forEach(function (key) { more += '&' + key + '=' + options[key]; });
    var search = new URLSearchParams(location.search);
    search.delete('course');
    var query = search.toString();
    return location.origin + location.pathname + (query ? '?' + query : '') + '#game=' + text + more;
  };

  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function cString(ptr) {
    var text = '';
    for (var i = ptr; HEAPU8[i]; i++) text += String.fromCharCode(HEAPU8[i]);
    return text;
  }

  function readOr(path, otherwise) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return otherwise;
    }
  }

  // The link's contents before deflating.
  function contents(journal) {
    var parts = [];
    var ascii = function (text) { return Uint8Array.from(text, function (c) { return c.charCodeAt(0) & 0xff; }); };
    var build = cString(Module._cga_program_version());
    parts.push(ascii('CGAGAME'), Uint8Array.of(1, build.length), ascii(build));
    var carried = new TextDecoder().decode(readOr(folder + '/carried', new Uint8Array(0))).split('\n').filter(Boolean);
    var game = Module.cgaGame;
    if (!carried.length && game.course !== undefined) {
      for (var n = 1; n <= game.holeFiles; n++) carried.push('HOLE' + n + '.DAT');
    }
    var holes = carried.map(function (name) { return { name: name, bytes: readOr(name, null) }; })
                       .filter(function (hole) { return hole.bytes; });
    parts.push(Uint8Array.of(holes.length));
    holes.forEach(function (hole) {
      var n = hole.bytes.length;
      parts.push(Uint8Array.of(hole.name.length), ascii(hole.name),
                 Uint8Array.of(n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, (n >>> 24) & 0xff), hole.bytes);
    });
    parts.push(journal);
    return new Blob(parts);
  }

  // The link of the game whose finished journal is `journal`; rejected with the sentence to
  // show when there is none to give.
  share.makeLink = function (journal) {
    if (typeof CompressionStream === 'undefined') return Promise.reject(new Error('This browser cannot make links.'));
    var deflated = contents(journal).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Response(deflated).arrayBuffer().then(function (buffer) {
      var text = base64url(new Uint8Array(buffer));
      if (text.length > longestLink) {
        throw new Error('This game\'s link would be ' + text.length + ' characters long, more than the ' + longestLink +
                        ' a link may have, so none is offered.');
      }
      return share.address(text);
    });
  };

  // "Share this game": the link shown and a button that copies it.
  function offer() {
    var state = Module.cgaJournal.state();
    var journal = state.kept ? readOr('/journal/' + state.kept, null) : null;
    if (!journal || !journal.length) return;
    share.makeLink(journal).then(function (link) {
      share.link = link;
      Module.cgaNotice('share', 'Share this game:', [{ label: 'Copy the link', action: function (event) {
        event.currentTarget.blur();
        navigator.clipboard.writeText(link).then(function () {
          Module.cgaNotice('copied', 'The link is copied: anyone who opens it watches this game.');
        }, function () {
          Module.cgaNotice('copied', 'The browser did not let the page copy: select the link and copy it.');
        });
      } }]);
      var line = document.getElementById('share');
      var field = document.createElement('input');
      field.id = 'share-link';
      field.readOnly = true;
      field.value = link;
      field.addEventListener('focus', function () { field.select(); });
      line.insertBefore(field, line.querySelector('button'));
    }, function (error) {
      Module.cgaNotice('share', error.message);
    });
  }

  function newGame() { location.href = location.pathname + location.search; }

  share.refused = function (sentence) {
    share.playback.refused = true;
    Module.cgaNotice('loading', null);
    Module.cgaNotice('playback', sentence, [{ label: 'Play a new game', action: newGame }]);
  };
  share.started = function (keys) {
    share.playback.keys = keys;
    if (Module.cgaPlayback) Module.cgaPlayback.start(keys);
  };
  share.said = function (sentence) { Module.cgaNotice('playback-said', sentence); };

  // The program has ended: true when the page has said all there is to say.
  share.ended = function () {
    var p = share.playback;
    if (p && p.refused) return true;
    if (p && !p.live) {
      if (Module.cgaPlayback) Module.cgaPlayback.over();
      return true;
    }
    offer();
    return false;
  };
  share.newGame = newGame;
  share.cString = cString;
})();
