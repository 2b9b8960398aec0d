// The hole editor: the 40 x 40 grid drawn in the course's colours, tools that add the hole
// file's records, undo and redo, the checker's report as the player edits (in a worker, restarted
// when an edit makes its check stale), the hole played, downloaded, shared as a link, and kept in
// the player's own course of 18 holes.
(function () {
  'use strict';
  var H = EditorHole, size = H.size;
  var cellW = 8, cellH = 4;
  // The course's colours: 0 the ground, 1 the cup, 2 the putter, 3 the walls.
  var ground = '#5555ff', cupColour = '#55ff55', wallColour = '#ffff55';
  var teeColour = '#ffffff', pocketColour = '#ff55ff', boxedColour = '#ff5555', drawingColour = '#ffffaa';
  var holeKey = 'cga-editor-hole', courseKey = 'cga-editor-course';
  var courseHoles = 18, holeFiles = 36;
  // An edit is checked once the player has stopped for this long, so that a drag is one check.
  var checkDelayMs = 250;

  function $(id) { return document.getElementById(id); }
  var canvas = $('grid'), ctx = canvas.getContext('2d');
  var hole = null, number = 1, history = [], future = [];
  var course = new Array(courseHoles).fill(null), chosen = 0;
  var report = null, drawing = null;

  function say(text) { $('message').textContent = text || ''; }
  function load(key) {
    try { return JSON.parse(localStorage.getItem(key)); } catch (e) { return null; }
  }
  function keep(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
      return true;
    } catch (e) {
      say('This browser keeps nothing for the page: the hole lasts only until the page is closed.');
      return false;
    }
  }

  // Every change goes through here, so that it can be undone.
  function change(edit) {
    history.push(JSON.stringify(hole));
    future = [];
    edit();
    changed();
  }
  function step(from, to) {
    if (!from.length) return;
    to.push(JSON.stringify(hole));
    hole = JSON.parse(from.pop());
    changed();
  }
  function changed() {
    keep(holeKey, { hole: hole, number: number });
    $('undo').disabled = !history.length;
    $('redo').disabled = !future.length;
    $('reference').value = hole.reference;
    $('par').value = hole.par;
    $('span').value = hole.tee.span;
    $('number').value = number;
    $('link').hidden = true;
    showRecords();
    draw();
    check();
  }

  function fill(col, row, colour, inset) {
    ctx.fillStyle = colour;
    if (inset) ctx.fillRect(col * cellW + 2, row * cellH + 1, cellW - 4, cellH - 2);
    else ctx.fillRect(col * cellW, row * cellH, cellW, cellH);
  }
  function draw() {
    ctx.fillStyle = ground;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    hole.records.forEach(function (record) {
      H.cells(record).forEach(function (cell) { fill(cell[0], cell[1], wallColour); });
    });
    if (drawing && drawing.record) H.cells(drawing.record).forEach(function (cell) { fill(cell[0], cell[1], drawingColour); });
    fill(hole.cup.col, hole.cup.row, cupColour);
    for (var c = hole.tee.first; c < hole.tee.first + hole.tee.span; c++) fill(c, hole.tee.row, teeColour, true);
    // The checker's marks, only while its report is the one of the hole shown.
    if (current() && report.report.study) {
      var marks = [[report.report.study.dead_cells, pocketColour], [report.report.study.boxed_cells, boxedColour]];
      marks.forEach(function (mark) {
        mark[0].forEach(function (index) { fill(index % size, Math.floor(index / size), mark[1], true); });
      });
    }
  }

  // The wall records as numbers the player can change: any step a diagonal may take.
  function showRecords() {
    var list = $('records');
    list.textContent = '';
    hole.records.forEach(function (record, i) {
      var line = document.createElement('div');
      line.appendChild(document.createTextNode(record.type));
      H.fields[record.type].forEach(function (name) {
        var input = document.createElement('input');
        input.type = 'number';
        input.step = '1';
        input.value = record[name];
        input.title = name;
        input.addEventListener('change', function () {
          var v = Math.round(Number(input.value));
          if (!isFinite(v) || (record.type === 'D' && name === 'step' && v === 0)) return changed();
          change(function () { hole.records[i][name] = v; });
        });
        line.appendChild(input);
      });
      var remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '\u00d7';
      remove.title = 'Remove this wall';
      remove.addEventListener('click', function () { change(function () { hole.records.splice(i, 1); }); });
      line.appendChild(remove);
      list.appendChild(line);
    });
  }

  // The grid cell under a pointer, held to the grid.
  function cellAt(event) {
    var rect = canvas.getBoundingClientRect();
    var x = (event.clientX - rect.left - canvas.clientLeft) / canvas.clientWidth;
    var y = (event.clientY - rect.top - canvas.clientTop) / canvas.clientHeight;
    var clamp = function (v) { return Math.max(0, Math.min(size - 1, Math.floor(v * size))); };
    return { col: clamp(x), row: clamp(y) };
  }
  function tool() { return document.querySelector('input[name=tool]:checked').value; }
  // The record a drag from `from` to `to` makes with the wall tools.
  function recordOf(kind, from, to) {
    if (kind === 'H') return { type: 'H', a: from.col, b: to.col, r: from.row };
    if (kind === 'V') return { type: 'V', a: from.row, b: to.row, c: from.col };
    if (kind !== 'D') return null;
    // A staircase of one cell a column, rising or falling with the drag; the record's row is one
    // row step before its first cell.
    var stepCol = to.col >= from.col ? 1 : -1;
    var rowStep = to.row === from.row ? 0 : (to.row > from.row ? 1 : -1);
    return { type: 'D', first: from.col, last: to.col, step: stepCol, row: from.row - rowStep, rowStep: rowStep };
  }
  canvas.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    var at = cellAt(event);
    drawing = { from: at, to: at, record: recordOf(tool(), at, at) };
    draw();
  });
  canvas.addEventListener('pointermove', function (event) {
    if (!drawing) return;
    drawing.to = cellAt(event);
    drawing.record = recordOf(tool(), drawing.from, drawing.to);
    draw();
  });
  canvas.addEventListener('pointerup', function (event) {
    if (!drawing) return;
    var from = drawing.from, to = cellAt(event), kind = tool();
    drawing = null;
    if (kind === 'cup') return change(function () { hole.cup = { col: to.col, row: to.row }; });
    if (kind === 'tee') {
      return change(function () {
        hole.tee = { span: Math.abs(to.col - from.col) + 1, first: Math.min(from.col, to.col), row: from.row };
      });
    }
    if (kind === 'erase') {
      for (var i = hole.records.length - 1; i >= 0; i--) {
        var hit = H.cells(hole.records[i]).some(function (cell) { return cell[0] === to.col && cell[1] === to.row; });
        if (hit) return change(function () { hole.records.splice(i, 1); });
      }
      return draw();
    }
    var record = recordOf(kind, from, to);
    change(function () { hole.records.push(record); });
  });

  [['reference', 'reference'], ['par', 'par']].forEach(function (pair) {
    $(pair[0]).addEventListener('change', function (event) {
      var v = Math.round(Number(event.target.value));
      if (!isFinite(v)) return changed();
      change(function () { hole[pair[1]] = v; });
    });
  });
  $('span').addEventListener('change', function (event) {
    var v = Math.round(Number(event.target.value));
    if (!(v >= 1)) return changed();
    change(function () { hole.tee.span = v; });
  });
  $('number').addEventListener('change', function (event) {
    var v = Math.round(Number(event.target.value));
    if (v >= 1 && v <= holeFiles) number = v;
    changed();
  });
  $('undo').addEventListener('click', function () { step(history, future); });
  $('redo').addEventListener('click', function () { step(future, history); });
  document.addEventListener('keydown', function (event) {
    if (!(event.ctrlKey || event.metaKey) || event.target.tagName === 'INPUT') return;
    var key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) step(history, future);
    else if (key === 'y' || (key === 'z' && event.shiftKey)) step(future, history);
    else return;
    event.preventDefault();
  });
  $('new').addEventListener('click', function () { change(function () { hole = H.blank(); }); });

  // The checker, in a worker of its own. A check under way for a hole since changed is stale:
  // its worker is ended and a new one started, as the check cannot be stopped from outside.
  var worker = null, running = null, waiting = 0, nextId = 1, workers = 0;
  function startWorker() {
    worker = new Worker('editor_worker.js');
    workers++;
    worker.onmessage = function (event) {
      var answer = event.data;
      if (!running || answer.id !== running.id) return;
      var done = running;
      running = null;
      if (answer.failure) {
        $('status').textContent = 'The checker stopped: ' + answer.failure;
        return;
      }
      report = { text: done.text, name: done.name, report: answer.report, ms: answer.ms };
      showReport();
      draw();
    };
  }
  function fileName() { return 'HOLE' + number + '.DAT'; }
  // The report is the one of the hole shown, under its file's name.
  function current() { return report && report.text === H.text(hole) && report.name === fileName(); }
  function check() {
    clearTimeout(waiting);
    $('status').textContent = 'Checking...';
    waiting = setTimeout(function () {
      var text = H.text(hole);
      if (current()) return showReport();
      if (running && running.text === text && running.name === fileName()) return;
      if (running) {
        worker.terminate();
        worker = null;
      }
      if (!worker) startWorker();
      running = { id: nextId++, text: text, name: fileName() };
      worker.postMessage({ id: running.id, name: running.name, bytes: H.bytes(hole) });
    }, checkDelayMs);
  }
  function showReport() {
    var r = report.report;
    var verdict = r.ok ? 'ok' : 'FAULT: ' + r.problems.join('; ');
    var human = r.study ? ', human ' + r.study.estimate.toFixed(1) : '';
    $('status').textContent = 'Checked in ' + (report.ms / 1000).toFixed(1) + ' s' +
      (r.fewest ? ': fewest ' + r.fewest + human : human) + ' - ' + verdict;
    $('report').textContent = r.lines.join('\n');
  }

  function save(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }
  $('download').addEventListener('click', function () {
    save(new Blob([H.bytes(hole)], { type: 'application/octet-stream' }), fileName());
  });
  $('share').addEventListener('click', function () {
    H.toLink(hole).then(function (fragment) {
      var link = location.href.split('#')[0] + fragment;
      $('link').value = link;
      $('link').hidden = false;
      $('link').select();
      if (navigator.clipboard) navigator.clipboard.writeText(link).catch(function () { /* it is shown to copy */ });
      say('The link to this hole is below.');
    }, function (error) { say(error.message); });
  });
  $('open').addEventListener('change', function (event) {
    var file = event.target.files[0];
    if (!file) return;
    file.text().then(function (source) {
      var opened = H.parse(source);
      var n = /^HOLE(\d+)\.DAT$/i.exec(file.name);
      if (n && Number(n[1]) >= 1 && Number(n[1]) <= holeFiles) number = Number(n[1]);
      change(function () { hole = opened; });
      say('');
    }).catch(function (error) { say(file.name + ': ' + error.message); });
    event.target.value = '';
  });

  // A course for the minigolf page, kept where that page looks for it (?course=NAME): every one
  // of the game's 36 hole files, so that either course or the computer's choice plays these holes.
  function playCourse(name, texts) {
    var files = {};
    for (var n = 1; n <= holeFiles; n++) files['HOLE' + n + '.DAT'] = texts[(n - 1) % texts.length];
    if (keep('cga-course-' + name, files)) location.href = 'minigolf.html?course=' + name;
  }
  $('play').addEventListener('click', function () { playCourse('try', [H.text(hole)]); });

  function showCourse() {
    var grid = $('course');
    grid.textContent = '';
    course.forEach(function (text, i) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = String(i + 1);
      b.className = (text ? 'filled' : '') + (i === chosen ? ' chosen' : '');
      b.title = text ? 'HOLE' + (i + 1) + '.DAT: ' + text.split('\r\n')[0] : 'empty';
      b.addEventListener('click', function () { chosen = i; showCourse(); });
      grid.appendChild(b);
    });
    keep(courseKey, course);
  }
  function wholeCourse() {
    var empty = course.filter(function (text) { return !text; }).length;
    if (empty) say(empty + ' of the 18 places of my course are empty: put a hole in each first.');
    return !empty;
  }
  $('keep').addEventListener('click', function () {
    course[chosen] = H.text(hole);
    chosen = Math.min(chosen + 1, courseHoles - 1);
    showCourse();
  });
  $('take').addEventListener('click', function () {
    var text = course[chosen];
    if (!text) return say('Place ' + (chosen + 1) + ' of my course is empty.');
    number = chosen + 1;
    change(function () { hole = H.parse(text); });
  });
  $('play-course').addEventListener('click', function () { if (wholeCourse()) playCourse('mine', course); });
  $('download-course').addEventListener('click', function () {
    if (!wholeCourse()) return;
    save(H.zip(course.map(function (text, i) {
      return { name: 'HOLE' + (i + 1) + '.DAT', bytes: new TextEncoder().encode(text) };
    })), 'my-course.zip');
  });

  // The page's state for its tests: the file the editor would download, and the checker's last
  // report with the text it checked and how long it took.
  window.editor = {
    text: function () { return H.text(hole); },
    report: function () { return report; },
    // Whether that report is the one of the hole shown.
    checked: function () { return !!current(); },
    // Whether a check is under way, and how many workers have been started for the checks.
    checking: function () { return !!running; },
    workers: function () { return workers; },
  };

  var kept = load(holeKey);
  hole = kept && kept.hole ? kept.hole : H.blank();
  number = kept && kept.number ? kept.number : 1;
  var keptCourse = load(courseKey);
  if (Array.isArray(keptCourse) && keptCourse.length === courseHoles) course = keptCourse;
  showCourse();
  changed();
  // A shared hole replaces the one being edited, which Undo brings back.
  H.fromLink(location.hash).then(function (shared) {
    if (shared) change(function () { hole = shared; });
  }, function (error) { say(error.message); });
})();
