// The hole the editor edits, as a hole file holds it: the seven header numbers and the wall
// records, their text (CR LF line ends, the file ending right after the last one), the cells each
// record draws as the game's loader draws them, the hole as a link, and a course as a zip.
// Plain functions on plain objects, shared by the editor page and its tests.
var EditorHole = (function () {
  'use strict';
  var size = 40;
  // A link's fragment carries at most this much: longer links are cut by mail and chat programs.
  var mostLinkChars = 8000;
  var linkKey = '#hole=';

  function blank() {
    return { reference: 1, par: 3, cup: { col: 20, row: 8 }, tee: { span: 3, first: 19, row: 34 },
             records: [{ type: 'H', a: 1, b: 39, r: 1 }, { type: 'H', a: 1, b: 39, r: 39 },
                       { type: 'V', a: 1, b: 39, c: 1 }, { type: 'V', a: 1, b: 39, c: 39 }] };
  }

  var fields = { H: ['a', 'b', 'r'], V: ['a', 'b', 'c'], D: ['first', 'last', 'step', 'row', 'rowStep'] };

  function text(hole) {
    var lines = [[hole.reference, hole.par, hole.cup.col, hole.cup.row, hole.tee.span, hole.tee.first, hole.tee.row]];
    hole.records.forEach(function (record) {
      lines.push([record.type].concat(fields[record.type].map(function (name) { return record[name]; })));
    });
    return lines.map(function (line) { return line.join(',') + '\r\n'; }).join('');
  }
  function bytes(hole) { return new TextEncoder().encode(text(hole)); }

  // A hole file's text as the editor's hole; throws an Error saying what it cannot take. Only
  // what the editor can show and write back unchanged is taken: whole numbers, H, V and D.
  function parse(source) {
    var values = source.split(/\r?\n/).filter(function (line, i, all) { return line !== '' || i < all.length - 1; })
      .reduce(function (list, line) { return list.concat(line.split(',')); }, []).map(function (f) { return f.trim(); });
    var at = 0;
    function number() {
      if (at >= values.length) throw new Error('the file ends in the middle of a line');
      var v = values[at++];
      if (!/^[+-]?\d{1,5}$/.test(v)) throw new Error('"' + v + '" is not a whole number');
      return Number(v);
    }
    var hole = { reference: number(), par: number(), cup: { col: number(), row: number() }, records: [] };
    hole.tee = { span: number(), first: number(), row: number() };
    while (at < values.length) {
      var type = values[at++];
      if (!fields[type]) throw new Error('"' + type + '" is not a wall record (H, V or D)');
      var record = { type: type };
      fields[type].forEach(function (name) { record[name] = number(); });
      hole.records.push(record);
    }
    return hole;
  }

  // The cells [col, row] a record draws, as the loader walks it. A diagonal that makes no
  // progress would never end in the game: it draws nothing here, and the checker says why.
  function cells(record) {
    var out = [], k;
    if (record.type === 'H' || record.type === 'V') {
      var line = record.type === 'H' ? record.r : record.c;
      for (k = Math.min(record.a, record.b); k <= Math.max(record.a, record.b) && out.length <= size; k++) {
        out.push(record.type === 'H' ? [k, line] : [line, k]);
      }
      return out;
    }
    if (record.step === 0) return out;
    var row = record.row;
    for (k = record.first; (record.step > 0 ? k <= record.last : k >= record.last) && out.length <= size; k += record.step) {
      row += record.rowStep;
      out.push([Math.floor(k), Math.floor(row)]);
    }
    return out;
  }
  function onGrid(cell) { return cell[0] >= 0 && cell[0] < size && cell[1] >= 0 && cell[1] < size; }

  // The wall cells of the whole hole, as grid indexes (row * 40 + column) set to true.
  function walls(hole) {
    var map = new Array(size * size).fill(false);
    hole.records.forEach(function (record) {
      cells(record).filter(onGrid).forEach(function (cell) { map[cell[1] * size + cell[0]] = true; });
    });
    return map;
  }

  function base64url(data) {
    var s = '';
    for (var i = 0; i < data.length; i++) s += String.fromCharCode(data[i]);
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function unbase64url(s) {
    var raw = atob(s.replace(/-/g, '+').replace(/_/g, '/'));
    var out = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out;
  }
  function through(stream, data) {
    return new Response(new Blob([data]).stream().pipeThrough(stream)).arrayBuffer()
      .then(function (buffer) { return new Uint8Array(buffer); });
  }
  // The link's fragment for a hole: "#hole=" and the file's bytes deflated and in base64url.
  // Refused (rejected with a sentence) above the stated length.
  function toLink(hole) {
    return through(new CompressionStream('deflate-raw'), bytes(hole)).then(function (packed) {
      var fragment = linkKey + base64url(packed);
      if (fragment.length > mostLinkChars) {
        throw new Error('This hole is too large for a link (' + fragment.length + ' characters, at most ' +
                        mostLinkChars + '): download it instead.');
      }
      return fragment;
    });
  }
  // The hole a link's fragment carries, or null when it carries none.
  function fromLink(fragment) {
    if (fragment.indexOf(linkKey) !== 0) return Promise.resolve(null);
    var packed = fragment.slice(linkKey.length);
    if (packed.length + linkKey.length > mostLinkChars) {
      return Promise.reject(new Error('This link is longer than a hole link can be (at most ' + mostLinkChars +
                                      ' characters): it was not made by this editor.'));
    }
    return Promise.resolve().then(function () { return through(new DecompressionStream('deflate-raw'), unbase64url(packed)); })
      .catch(function () { throw new Error('This link is damaged or cut short: it holds no hole.'); })
      .then(function (data) { return parse(new TextDecoder().decode(data)); });
  }

  // A zip of the files [{name, bytes}], stored without compression: every unzip program and the
  // desktop's file managers take it. The files' times are 1980-01-01 so that the same course
  // gives the same bytes.
  var crcTable = null;
  function crc32(data) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    var crc = 0xffffffff;
    for (var i = 0; i < data.length; i++) crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }
  function zip(files) {
    var parts = [], central = [], offset = 0;
    var dosDate = (0 << 9) | (1 << 5) | 1, dosTime = 0;
    function header(signature, entry, name, local) {
      var h = new DataView(new ArrayBuffer(local ? 30 : 46));
      var at = 0;
      function u32(v) { h.setUint32(at, v, true); at += 4; }
      function u16(v) { h.setUint16(at, v, true); at += 2; }
      u32(signature);
      if (!local) u16(20);  // made by: version 2.0
      u16(20); u16(0); u16(0); u16(dosTime); u16(dosDate);
      u32(entry.crc); u32(entry.bytes.length); u32(entry.bytes.length); u16(name.length); u16(0);
      if (!local) { u16(0); u16(0); u16(0); u32(0); u32(entry.offset); }
      return new Uint8Array(h.buffer);
    }
    files.forEach(function (file) {
      var name = new TextEncoder().encode(file.name);
      var entry = { crc: crc32(file.bytes), bytes: file.bytes, offset: offset };
      var local = header(0x04034b50, entry, name, true);
      parts.push(local, name, file.bytes);
      offset += local.length + name.length + file.bytes.length;
      central.push(header(0x02014b50, entry, name, false), name);
    });
    var centralSize = central.reduce(function (sum, part) { return sum + part.length; }, 0);
    var end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return new Blob(parts.concat(central, [new Uint8Array(end.buffer)]), { type: 'application/zip' });
  }

  return { size: size, fields: fields, blank: blank, text: text, bytes: bytes, parse: parse, cells: cells,
           walls: walls, toLink: toLink, fromLink: fromLink, zip: zip, mostLinkChars: mostLinkChars };
})();
