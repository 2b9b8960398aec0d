// The games' journals in the browser. The program writes its journal as the desktop game does,
// into a file of the page's memory; the page stores that file in the site's IndexedDB within a
// second of any change, and at once when the page is hidden or left, so that a closed, reloaded
// or crashed tab loses at most the last second of play. Each journal name is held by one open
// page at a time (the Web Locks API), as a desktop game holds its journal file locked; before the
// program starts, the page puts the stored journals of the names it holds into the program's
// journal folder, so that the program can offer to resume an interrupted game. Where the browser
// gives no storage, nothing is stored and nothing is offered: the game plays as before.
(function () {
  var game = Module.cgaGame;
  var folder = '/journal';
  // A course of the player's own keeps its journals apart from the site's course.
  var course = game.course === undefined ? '' : 'course-' + game.course;
  var database = course ? 'cga-journals-' + course : 'cga-journals', table = 'journals';
  // The names the desktop gives a program's journals: the first game's, then those beside it.
  var mostGames = 9;
  var names = [game.program + '.journal'];
  for (var n = 2; n <= mostGames; n++) names.push(game.program + '-' + n + '.journal');
  // A change waits this long for the changes that follow it, so that a burst of records is one write.
  var storeDelayMs = 1000;

  var db = null;       // the store; null where the browser gives none
  var letGo = [];      // letGo[i] ends this page's hold on names[i]; unset where another page holds it
  var loaded = [];     // loaded[i]: names[i] came from the store
  var lockless = !navigator.locks;
  var kept = -1;       // the name the game writes its journal under
  var issued = null;   // the size and time of the file as last handed to the store
  var stored = 0;      // the bytes the store has confirmed
  var timer = 0;

  function path(i) { return folder + '/' + names[i]; }

  function hold(i) {
    return new Promise(function (resolve) {
      if (lockless) return resolve();
      navigator.locks.request('cga-journal-' + (course ? course + '-' : '') + names[i], { ifAvailable: true }, function (lock) {
        if (!lock) return resolve();
        return new Promise(function (end) {
          letGo[i] = end;
          resolve();
        });
      }).catch(function (error) {
        console.error('No hold on the journal ' + names[i] + ':', error);
        resolve();
      });
    });
  }

  function open() {
    return new Promise(function (resolve) {
      var request;
      try {
        request = indexedDB.open(database, 1);
      } catch (error) {
        console.error('The browser gives no storage for the journals:', error);
        return resolve(null);
      }
      request.onupgradeneeded = function () { request.result.createObjectStore(table); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () {
        console.error('The browser gives no storage for the journals:', request.error);
        resolve(null);
      };
    });
  }

  function fetchStored(i) {
    return new Promise(function (resolve) {
      var request = db.transaction(table, 'readonly').objectStore(table).get(names[i]);
      request.onsuccess = function () {
        var entry = request.result;
        if (entry && entry.bytes) {
          FS.writeFile(path(i), entry.bytes);
          // The program offers the newest interrupted game: the file's time is when it was stored.
          FS.utime(path(i), entry.written, entry.written);
          loaded[i] = true;
        }
        resolve();
      };
      request.onerror = function () {
        console.error('The journal ' + names[i] + ' could not be read:', request.error);
        resolve();
      };
    });
  }

  function load() {
    FS.mkdir(folder);
    if (typeof indexedDB === 'undefined') return;
    // A game watched from a link keeps no journal: the names stay free for the site's other pages.
    var share = Module.cgaShare;
    if (share && share.playback && !share.playback.live) return;
    addRunDependency('cga-journals');
    Promise.all(names.map(function (name, i) { return hold(i); })).then(open).then(function (opened) {
      db = opened;
      if (!db) return null;
      return Promise.all(names.map(function (name, i) { return free(i) ? fetchStored(i) : null; }));
    }).catch(function (error) {
      console.error('The stored journals could not be read:', error);
    }).then(function () { removeRunDependency('cga-journals'); });
  }
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(load);

  function free(i) { return lockless || !!letGo[i]; }

  function now() { return performance.timeOrigin + performance.now(); }

  // The journal file's size and time now, or null before the program has written it.
  function current() {
    try {
      var info = FS.stat(path(kept));
      return { size: info.size, time: info.mtime.getTime() };
    } catch (e) {
      return null;
    }
  }
  function unstored() {
    if (!db || kept < 0) return null;
    var state = current();
    if (!state || (issued && issued.size === state.size && issued.time === state.time)) return null;
    return state;
  }

  function store() {
    clearTimeout(timer);
    timer = 0;
    var state = unstored();
    if (!state) return;
    issued = state;
    var bytes = FS.readFile(path(kept));
    try {
      // Transactions on one store are carried out in the order they are made: the last stays.
      var done = db.transaction(table, 'readwrite');
      done.objectStore(table).put({ bytes: bytes, written: now() }, names[kept]);
      // Committed at once: a page being left may not get to the end of this task.
      if (done.commit) done.commit();
      done.oncomplete = function () { stored = bytes.length; };
      done.onerror = function () { console.error('The journal could not be stored:', done.error); };
    } catch (error) {
      console.error('The journal could not be stored:', error);
    }
  }

  // At every wait of the program: a change is stored soon.
  function changed() {
    if (!timer && unstored()) timer = setTimeout(store, storeDelayMs);
  }

  document.addEventListener('visibilitychange', function () { if (document.hidden) store(); });
  window.addEventListener('pagehide', store);

  Module.cgaJournal = {
    free: free,
    keep: function (i) {
      kept = i;
      // A resumed journal is in the store as it is.
      issued = loaded[i] ? current() : null;
      stored = issued ? issued.size : 0;
      letGo.forEach(function (end, j) {
        if (end && j !== i) {
          end();
          delete letGo[j];
        }
      });
    },
    changed: changed,
    // The game is over: its finished journal is stored now.
    ended: store,
    // Asks the player whether to resume the interrupted game; `answer(true)` if so.
    offer: function (answer) {
      Module.cgaNotice('loading', null);
      var choose = function (resume) {
        return function (event) {
          event.currentTarget.blur();
          Module.cgaNotice('resume', null);
          if (resume) Module.cgaNotice('loading', 'Resuming the game...');
          answer(resume);
        };
      };
      Module.cgaNotice('resume', 'The last game here was interrupted.', [
        { label: 'Resume the interrupted game', action: choose(true) },
        { label: 'New game', action: choose(false) },
      ]);
      document.querySelector('#resume button').focus();
    },
    // For the test hook: the journal's bytes now and those the store has confirmed.
    state: function () {
      var state = kept >= 0 ? current() : null;
      return { size: state ? state.size : 0, stored: stored, kept: kept >= 0 ? names[kept] : null, storage: !!db };
    },
  };
})();
