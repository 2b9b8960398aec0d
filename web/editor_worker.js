// The editor's hole checker, off the page's thread: each message is a hole file's bytes, each
// answer the checker's report on it and how long the check took. The page ends this worker and
// starts a new one when an edit makes the running check stale: the check cannot be stopped
// half-way from inside.
'use strict';
importScripts('holecheck.js');
var checker = HoleCheck();

function copyIn(m, bytes) {
  var at = m._malloc(Math.max(1, bytes.length));
  m.HEAPU8.set(bytes, at);
  return at;
}

onmessage = function (event) {
  var job = event.data;
  checker.then(function (m) {
    var name = copyIn(m, new TextEncoder().encode(job.name + '\0'));
    var data = copyIn(m, job.bytes);
    var started = performance.now();
    var out = m._hole_check_json(name, data, job.bytes.length);
    var ms = performance.now() - started;
    var report = JSON.parse(m.UTF8ToString(out));
    [name, data, out].forEach(function (p) { m._free(p); });
    postMessage({ id: job.id, report: report, ms: ms });
  }).catch(function (error) {
    postMessage({ id: job.id, failure: String(error && error.message || error) });
  });
};
