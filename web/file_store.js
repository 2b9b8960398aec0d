// The game's folder in the browser: files kept in memory while the page runs, and lasting in
// the site's IndexedDB, which every page of the site shares. A page brings its copy up to date
// from the store when it begins to update a shared file (the hall of fame), under a hold that
// all the site's pages take turns with (the Web Locks API), and stores what it changed before it
// lets go. Where the browser gives no storage the files live in memory only, and the page says so.
(function () {
  var game = Module.cgaGame;
  var storeDir = game.course === undefined ? '/cga' : '/cga-course-' + game.course;
  var holdName = 'cga-games-files';
  var lasting = game.storesFiles;
  var held = 0;          // how many holds the program has taken and not let go
  var letGo = null;      // ends the shared hold
  // path -> the bytes of each file as the page and the store last agreed on them. What the page
  // changed is told by its bytes, not by its time: two pages' clocks may give the same time.
  var known = {};

  function isHole(path) { return /\/HOLE\d+\.DAT$/i.test(path); }
  function noStorage(error) {
    if (error) console.error('The browser gives no storage:', error);
    lasting = false;
    Module.cgaNotice('storage', 'This browser gives the page no storage: the scores last only until the page is closed.');
  }
  function mount() { return FS.lookupPath(storeDir).node.mount; }
  function bytesOf(path) { return FS.isFile(FS.stat(path).mode) ? FS.readFile(path) : null; }
  function same(a, b) {
    if (a === null || b === null) return a === b;
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The files of both sides, the site's hole files left out: those come from the site each time.
  function sets(callback) {
    IDBFS.getLocalSet(mount(), function (error, local) {
      if (error) return callback(error);
      IDBFS.getRemoteSet(mount(), function (error2, remote) {
        if (error2) return callback(error2);
        [local, remote].forEach(function (set) {
          Object.keys(set.entries).forEach(function (path) { if (isHole(path)) delete set.entries[path]; });
        });
        callback(null, local, remote);
      });
    });
  }
  function agree(callback) {
    return function (error) {
      if (error) return callback(error);
      IDBFS.getLocalSet(mount(), function (error2, local) {
        if (error2) return callback(error2);
        known = {};
        Object.keys(local.entries).forEach(function (path) {
          if (!isHole(path)) known[path] = bytesOf(path);
        });
        callback(null);
      });
    };
  }
  // Copies every one of `paths` from `src` to `dst`, whatever the times say, and removes `gone`
  // from `dst`.
  function copy(src, dst, paths, gone, callback) {
    src.entries = {};
    paths.forEach(function (path) { src.entries[path] = { timestamp: new Date(NaN) }; });
    dst.entries = {};
    gone.forEach(function (path) { dst.entries[path] = { timestamp: new Date(NaN) }; });
    IDBFS.reconcile(src, dst, callback);
  }
  // The store's files into the page's copy. A file only the page has (its lock file) stays.
  function refresh(callback) {
    sets(function (error, local, remote) {
      if (error) return callback(error);
      copy(remote, local, Object.keys(remote.entries), [], agree(callback));
    });
  }
  // What the page wrote or removed since it last agreed with the store, into the store.
  function store(callback) {
    sets(function (error, local, remote) {
      if (error) return callback(error);
      var changed = Object.keys(local.entries).filter(function (path) {
        return !(path in known) || !same(known[path], bytesOf(path));
      });
      var gone = Object.keys(known).filter(function (path) { return !local.entries[path]; });
      copy(local, remote, changed, gone, agree(callback));
    });
  }

  function load() {
    FS.mkdir(storeDir);
    if (lasting && typeof indexedDB === 'undefined') noStorage('no IndexedDB');
    if (lasting) FS.mount(IDBFS, {}, storeDir);
    FS.chdir(storeDir);
    addRunDependency('cga-files');
    var fetchHoles = function () {
      // The site's hole files over anything stored, so that a course the site owner drops into
      // holes/ is the one played; a hole the site no longer has is gone too.
      FS.readdir('.').forEach(function (name) {
        if (/^HOLE\d+\.DAT$/i.test(name)) FS.unlink(name);
      });
      if (game.course !== undefined) return keptCourse();
      fetchBundle().then(function (files) {
        if (files) return files.forEach(function (file) { FS.writeFile(file.name, file.bytes); });
        // A site without the bundle (or with a damaged one) has each hole file on its own.
        var fetches = [];
        for (var n = 1; n <= game.holeFiles; n++) fetches.push(fetchHole('HOLE' + n + '.DAT'));
        return Promise.all(fetches);
      }).then(function () { removeRunDependency('cga-files'); });
    };
    if (!lasting) return fetchHoles();
    FS.syncfs(true, agree(function (error) {
      if (error) noStorage(error);
      fetchHoles();
    }));
  }
  // A course of the player's own: the hole files the hole editor keeps under the course's name
  // ({"HOLE1.DAT": text, ...}). Without them the game does not start.
  function keptCourse() {
    var files = null;
    try {
      files = JSON.parse(localStorage.getItem('cga-course-' + game.course));
    } catch (e) { /* told below */ }
    if (!files || typeof files !== 'object') {
      Module.cgaNotice('loading', null);
      Module.cgaNotice('failure', 'This browser keeps no course of that name: make one in the hole editor first.');
      return;
    }
    Object.keys(files).forEach(function (name) {
      if (/^HOLE\d+\.DAT$/.test(name) && typeof files[name] === 'string') {
        FS.writeFile(name, new TextEncoder().encode(files[name]));
      }
    });
    removeRunDependency('cga-files');
  }
  // The whole course in one request: holes/course.bundle, as web/bundle-holes.sh writes it. Gives
  // the files as [{name, bytes}], or null where the site has no bundle or a damaged one. The
  // page's preload of it is this same request; the service worker asks the site afresh.
  function fetchBundle() {
    return fetch('holes/course.bundle')
      .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
      .then(function (buffer) { return buffer && unbundle(new Uint8Array(buffer)); })
      .catch(function () { return null; });
  }
  function unbundle(bytes) {
    var at = 0;
    function line() {
      var end = bytes.indexOf(10, at);
      if (end < 0 || end - at > 64) return null;
      var text = String.fromCharCode.apply(null, bytes.subarray(at, end));
      at = end + 1;
      return text;
    }
    if (line() !== 'CGA-HOLES 1') return damaged('not a course bundle');
    var files = [];
    while (at < bytes.length) {
      var head = /^(HOLE\d+\.DAT) (\d+)$/.exec(line() || '');
      if (!head || at + Number(head[2]) > bytes.length) return damaged('a file cut short at byte ' + at);
      files.push({ name: head[1], bytes: bytes.slice(at, at + Number(head[2])) });
      at += Number(head[2]);
    }
    return files;
  }
  function damaged(what) {
    console.error('holes/course.bundle: ' + what + '; fetching the hole files one by one');
    return null;
  }
  function fetchHole(name) {
    return fetch('holes/' + name, { cache: 'no-cache' })
      .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
      .then(function (bytes) { if (bytes) FS.writeFile(name, new Uint8Array(bytes)); })
      .catch(function () { /* a hole that cannot be fetched is missing, as on a disk */ });
  }
  Module.preRun = [].concat(Module.preRun || []);
  if (game.storesFiles) Module.preRun.push(load);

  Module.cgaFiles = {
    // The program begins to update a shared file: `done` once the page holds the site's hold and
    // its copy is up to date.
    begin: function (done) {
      if (!lasting || held++ > 0) return done();
      var update = function () {
        refresh(function (error) {
          if (error) console.error('The browser did not give back the stored files:', error);
          done();
        });
      };
      if (!navigator.locks) return update();
      var granted = false;
      navigator.locks.request(holdName, function () {
        granted = true;
        return new Promise(function (resolve) {
          letGo = resolve;
          update();
        });
      }).catch(function (error) {
        // A page the browser gives no locks (a sandboxed frame) updates without the hold.
        console.error('No hold shared with the other pages:', error);
        if (!granted) update();
      });
    },
    end: function () {
      if (held === 0 || --held > 0) return;
      if (letGo) letGo();
      letGo = null;
    },
    // The files are in the store, or as lasting as they can be: `done(true)`; `done(false)` if
    // the store refused them.
    store: function (done) {
      if (!lasting) return done(true);
      store(function (error) {
        if (error) Module.printErr('The browser did not store the files: ' + error);
        done(!error);
      });
    },
  };
})();
