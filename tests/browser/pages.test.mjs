// The games' pages in headless Chromium against the desktop's replay of the same keys.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { KnownDevices } from 'puppeteer-core';
import { spawn } from 'node:child_process';
import { get } from 'node:http';
import { readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';

import {
  actAndWait, batches, eventTimeout, execFileSync, gameShown, holeFolder, launch, openPage, padKey, pageFrame, readPng, replay, root,
  assertSamePicture, saveScreenshot, scratch, scriptOf, siteDir, start, startRiding, typeAndWait,
} from './support.mjs';
import { serve } from './server.mjs';

let browser, server;
before(async () => ({ browser, server } = await start()));
after(async () => {
  await browser?.close();
  await server?.close();
});

const golfStart = ['key space', 'type N\nkey enter', 'type 1\nkey enter', 'type 1\nkey enter', 'type ann\nkey enter'];

describe('minigolf', () => {
  it('shows the pictures replay shows for the same keys, strikes from an AZERTY digit row, and keeps the page from scrolling', async () => {
    const steps = [...golfStart, 'type .', 'type ,\ntype ,', 'type 4', 'type 3'];
    const desktop = replay('minigolf', scriptOf(steps, true), holeFolder());
    assert.equal(desktop.status, 0, desktop.stderr);
    const page = await openPage(browser, server.url + 'minigolf.html');
    // The strokes as an AZERTY keyboard sends them: the digit row's unshifted characters.
    const azerty = { 3: { key: '"', code: 'Digit3' }, 4: { key: "'", code: 'Digit4' } };
    const keys = batches(scriptOf(steps, false)).map((batch, i) => (i > golfStart.length + 1 ? batch.map((k) => azerty[k]) : batch));
    for (const [i, batch] of keys.entries()) {
      await typeAndWait(page, batch);
      assertSamePicture(await pageFrame(page), readPng(join(desktop.out, `step${i}.png`)), `step ${i}`);
      if (i === golfStart.length) await saveScreenshot(page, 'minigolf-page.png');
    }
    // Real key presses of the keys the game uses do not scroll or move the focus.
    const defaults = await page.evaluate(() => {
      window.seen = [];
      window.addEventListener('keydown', (e) => window.seen.push(e.defaultPrevented));
      return 0;
    });
    for (const key of ['Space', 'ArrowDown', 'PageDown', 'Tab', 'Backspace']) await page.keyboard.press(key);
    const seen = await page.evaluate(() => ({ prevented: window.seen, scrolled: window.scrollY }));
    assert.deepEqual(seen, { prevented: [true, true, true, true, true], scrolled: 0 }, `${defaults}`);
    assert.deepEqual(page.errors, []);
  });

  it('redraws only the cursor at a prompt, once a blink, and its canvas shows the adapter picture', async () => {
    const page = await openPage(browser, server.url + 'minigolf.html');
    // frame() has the cursor drawn: the canvas shows just that in every other half of a blink.
    const canvasShowsFrame = () => {
      const [got, want] = [cga.shown(), cga.frame()];
      return got.width === want.width && got.data.every((v, i) => v === want.data[i]);
    };
    for (const batch of batches(scriptOf(golfStart.slice(0, 4), false))) {
      await typeAndWait(page, batch);
      await page.waitForFunction(canvasShowsFrame, { timeout: eventTimeout, polling: 50 });
    }
    // The last step's echo is drawn by now; what follows is the blink alone.
    const counts = () => page.evaluate(() => ({ wakes: cga.wakes(), ...cga.draws() }));
    const drawn = (n) => page.waitForFunction((c) => cga.draws().count >= c, { timeout: eventTimeout }, n);
    await drawn((await counts()).count + 2);
    const before = await counts();
    await drawn(before.count + 8);
    const after = await counts();
    const draws = after.count - before.count;
    const cell = 8 * 8;
    assert.ok(after.dots - before.dots <= draws * cell, `${after.dots - before.dots} dots in ${draws} draws`);
    assert.ok(after.wakes - before.wakes <= draws + 1, `${after.wakes - before.wakes} wakes for ${draws} draws`);
    assert.equal(await page.evaluate(() => cga.state()), 'waiting');
    assert.deepEqual(page.errors, []);
  });

  it('starts with no IndexedDB at all, and says so', async () => {
    const page = await openPage(browser, server.url + 'minigolf.html', { setup: () => { delete window.indexedDB; } });
    assert.match(await page.$eval('#storage', (e) => e.textContent), /no storage/);
    await typeAndWait(page, [' ']);
    assert.deepEqual(page.errors, []);
  });

  for (const fault of [
    { what: 'a missing hole file', holes: (dir) => rmSync(join(dir, 'HOLE1.DAT')) },
    { what: 'a bad hole file', holes: (dir) => writeFileSync(join(dir, 'HOLE1.DAT'), '1,2\r\n') },
  ]) {
    it(`shows the desktop's error for ${fault.what}`, async () => {
      const holes = holeFolder();
      fault.holes(holes);
      const desktop = replay('minigolf', scriptOf(golfStart, false), holes);
      assert.equal(desktop.status, 1, 'the desktop stops with an error');
      const name = fault.what.replace(/ /g, '-');
      server.overlay(name, holes);
      const page = await openPage(browser, `${server.url}alt/${name}/minigolf.html`);
      for (const batch of batches(scriptOf(golfStart, false))) await typeAndWait(page, batch);
      assertSamePicture(await pageFrame(page), readPng(join(desktop.out, 'end.png')), 'the error picture');
      const shown = await page.$eval('#message', (e) => e.textContent);
      assert.equal(shown, desktop.stderr.trim().split('\n')[0]);
      rmSync(holes, { recursive: true });
    });
  }
});

describe('minigolf, whole games', () => {
  it('keeps the hall of fame of a whole game in the browser, as the desktop writes it', async () => {
    const course = readFileSync(new URL('../replay/minigolf_course1.txt', import.meta.url), 'utf8');
    const steps = batches(course).map((keys) => keys);
    const holes = holeFolder();
    const desktop = replay('minigolf', course, holes);
    assert.equal(desktop.status, 0, desktop.stderr);
    const board = readFileSync(join(holes, 'ZARIZ18.DAT'));

    const page = await openPage(browser, server.url + 'minigolf.html');
    for (const batch of steps) await typeAndWait(page, batch);
    await page.waitForFunction(() => cga.state() === 'ended', { timeout: eventTimeout });
    await page.reload();
    await gameShown(page);
    const stored = await page.evaluate(() => Array.from(cga.readFile('ZARIZ18.DAT') || []));
    assert.deepEqual(Buffer.from(stored), board);
    rmSync(holes, { recursive: true });
  });

  it('keeps both entries when two pages of one profile finish together, as two desktop games do', async () => {
    const course = readFileSync(new URL('../replay/minigolf_course1.txt', import.meta.url), 'utf8');
    const holes = holeFolder();
    for (let game = 0; game < 2; game++) assert.equal(replay('minigolf', course, holes).status, 0);
    const board = readFileSync(join(holes, 'ZARIZ18.DAT'));

    const first = await openPage(browser, server.url + 'minigolf.html');
    const second = await openPage(browser, server.url + 'minigolf.html', { context: first.browserContext() });
    // Key for key side by side: the key that saves the board reaches both at once.
    for (const batch of batches(course)) await Promise.all([first, second].map((page) => typeAndWait(page, batch)));
    for (const page of [first, second]) {
      await page.waitForFunction(() => cga.state() === 'ended', { timeout: eventTimeout });
      assert.equal(await page.$eval('#message', (e) => e.textContent), '');
    }
    const later = await openPage(browser, server.url + 'minigolf.html', { context: first.browserContext() });
    const stored = await later.evaluate(() => Array.from(cga.readFile('ZARIZ18.DAT') || []));
    assert.equal(Buffer.from(stored).toString('latin1'), board.toString('latin1'));
    rmSync(holes, { recursive: true });
  });

  it('plays a whole game with storage refused, saying once that the scores last until the page closes', async () => {
    const course = readFileSync(new URL('../replay/minigolf_course1.txt', import.meta.url), 'utf8');
    const holes = holeFolder();
    assert.equal(replay('minigolf', course, holes).status, 0);
    const board = readFileSync(join(holes, 'ZARIZ18.DAT'));
    const page = await openPage(browser, server.url + 'minigolf.html', {
      setup: () => {
        IDBFactory.prototype.open = () => { throw new DOMException('The user denied storage.', 'SecurityError'); };
      },
    });
    const said = () => page.$$eval('#notices p', (lines) => lines.map((l) => l.textContent));
    assert.deepEqual(await said(), ['This browser gives the page no storage: the scores last only until the page is closed.']);
    for (const batch of batches(course)) await typeAndWait(page, batch);
    assert.equal(await page.evaluate(() => cga.state()), 'ended');
    assert.equal(await page.$eval('#message', (e) => e.textContent), '', 'no file error');
    assert.equal((await said()).filter((l) => /no storage/.test(l)).length, 1, 'said once');
    const kept = await page.evaluate(() => Array.from(cga.readFile('ZARIZ18.DAT') || []));
    assert.deepEqual(Buffer.from(kept), board, 'the board kept in memory');
    rmSync(holes, { recursive: true });
  });

});

describe('minigolf, resumed', () => {
  // One player on 18 holes that one stroke straight up drops, so that a whole game is quick.
  const oneStrokeCourse = () => {
    const holes = scratch();
    const hole = readFileSync(new URL('../fixtures/fame/straight_hole.DAT', import.meta.url));
    for (let n = 1; n <= 18; n++) writeFileSync(join(holes, `HOLE${n}.DAT`), hole);
    return holes;
  };
  const hole = ['type 1', 'key space'];  // the stroke, then past the score card
  const wholeGame = [...golfStart, ...Array(18).fill(hole).flat(), 'key space', 'type N\nkey enter'];
  const beforeHole3 = golfStart.length + 2 * hole.length;

  it('goes on after the tab closed in hole 3 and enters the board an uninterrupted game does; a finished game offers nothing', async () => {
    const holes = oneStrokeCourse();
    const desktop = replay('minigolf', scriptOf(wholeGame, true), holes);
    assert.equal(desktop.status, 0, desktop.stderr);
    const board = readFileSync(join(holes, 'ZARIZ18.DAT'));
    server.overlay('one-stroke', holes);
    const url = `${server.url}alt/one-stroke/minigolf.html`;
    const steps = batches(scriptOf(wholeGame, false));

    const first = await openPage(browser, url);
    for (const batch of steps.slice(0, beforeHole3)) await typeAndWait(first, batch);
    await first.waitForFunction(() => { const j = cga.journal(); return j.size > 0 && j.stored === j.size; },
                                { timeout: eventTimeout });
    const context = first.browserContext();
    await first.close();

    const second = await openPage(browser, url, { context, ready: false });
    const offer = await second.waitForSelector('#resume', { timeout: eventTimeout });
    assert.deepEqual(await offer.$$eval('button', (b) => b.map((e) => e.textContent)), ['Resume the interrupted game', 'New game']);
    await offer.$eval('button', (b) => b.click());
    await gameShown(second);
    assertSamePicture(await pageFrame(second), readPng(join(desktop.out, `step${beforeHole3 - 1}.png`)), 'resumed in hole 3');
    for (const batch of steps.slice(beforeHole3)) await typeAndWait(second, batch);
    assert.equal(await second.evaluate(() => cga.state()), 'ended');
    const stored = await second.evaluate(() => Array.from(cga.readFile('ZARIZ18.DAT') || []));
    assert.equal(Buffer.from(stored).toString('latin1'), board.toString('latin1'), 'the board entered once');
    await second.waitForFunction(() => { const j = cga.journal(); return j.stored === j.size; }, { timeout: eventTimeout });
    await second.close();

    const third = await openPage(browser, url, { context });
    assert.equal(await third.$('#resume'), null, 'no offer after a finished game');
    assert.deepEqual([second.errors, third.errors], [[], []]);
    await context.close();
    rmSync(holes, { recursive: true });
  });
});

// The engine's sound while the bike stands: a 40 Hz tone and a silent rest, over and over.
const standing = (t) => (t[1] === 16 && t[2] === 40) || (t[1] === 32 && t[2] === 32767);

// The tones from the first to the last that is not the standing engine, times from the first.
function ride(tones) {
  const first = tones.findIndex((t) => !standing(t));
  let last = tones.length - 1;
  while (last >= 0 && standing(tones[last])) last--;
  return tones.slice(first, last + 1).map(([s, l, f]) => [s - tones[first][0], l, f]);
}

// The page's ride against the desktop's: the same tones, lengths and pitches, in the same
// order. A tone asked for after the one before it has ended starts when it is asked for, so a
// page woken late on a busy machine plays the rest of the ride that much later, as the window
// does: a start may lag the desktop's by what the lateness has added up to so far, never run
// ahead of it, and the lag stays within `mostLag` sub-ticks (a few late wake-ups; one wrong
// step length would add up past it within the ride).
const mostLag = 64;
function assertSameRide(got, want) {
  assert.deepEqual(got.map(([, l, f]) => [l, f]), want.map(([, l, f]) => [l, f]), 'the tones, lengths and pitches');
  let lag = 0;
  got.forEach(([start], i) => {
    const now = start - want[i][0];
    assert.ok(now >= lag, `tone ${i} starts ${now} sub-ticks from the desktop's, earlier than the ${lag} before it`);
    lag = now;
  });
  assert.ok(lag <= mostLag, `the ride ended ${lag} sub-ticks behind the desktop's`);
}


describe('busjump', () => {
  it('plays the ride tones the desktop plays', async () => {
    const steps = ['key space', 'key space', 'type 6666666666'];
    const desktop = replay('busjump', scriptOf(steps, false).replace(/60000/g, '30000'));
    const want = ride(readFileSync(join(desktop.out, 'tones.txt'), 'utf8').trim().split('\n')
      .map((l) => l.split(' ').map(Number)));
    assert.ok(want.length > 100, 'the desktop rides');

    const page = await openPage(browser, server.url + 'busjump.html');
    await startRiding(page);
    await page.evaluate(() => {
      for (const key of '6666666666') document.dispatchEvent(new KeyboardEvent('keydown', { key }));
    });
    // The ride is over once the engine has stood for a while after it.
    await page.waitForFunction((n) => {
      const t = cga.tones();
      const riding = t.findIndex((x) => !((x[1] === 16 && x[2] === 40) || (x[1] === 32 && x[2] === 32767)));
      return riding >= 0 && t.length > riding + n + 20;
    }, { timeout: 120000, polling: 100 }, want.length);
    assertSameRide(ride(await page.evaluate(() => cga.tones())), want);
    await saveScreenshot(page, 'busjump-page.png');
  });

  it('holds the ride while its tab is hidden: no game time, no sound, and goes on after', async () => {
    const throttled = await launch({ throttled: true });
    try {
      const page = await openPage(throttled, server.url + 'busjump.html');
      await startRiding(page);
      await page.evaluate(() => {
        for (const key of '66666') document.dispatchEvent(new KeyboardEvent('keydown', { key }));
      });
      await page.waitForFunction(() => cga.tones().some((t) => t[2] > 40 && t[2] < 32767), { timeout: eventTimeout });
      const game = () => page.evaluate(() => ({ clock: cga.clock(), tones: cga.tones().length, audio: cga.audio() }));
      assert.equal((await game()).audio, 'running');

      const other = await page.browserContext().newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: eventTimeout });
      const hidden = await game();
      // The scenario itself: ten seconds behind another tab, the browser's throttling on.
      await new Promise((resolve) => setTimeout(resolve, 10000));
      assert.deepEqual(await game(), { ...hidden, audio: 'suspended' });

      // Shown from when the page itself saw it come back: on a busy machine the answer to
      // bringToFront reaches the test well after that.
      await page.evaluate(() => document.addEventListener('visibilitychange', () => { window.shownAt = performance.now(); }, { once: true }));
      await page.bringToFront();
      await page.waitForFunction((n) => cga.tones().length > n + 20, { timeout: eventTimeout }, hidden.tones);
      const after = await page.evaluate(() => ({ clock: cga.clock(), shown: performance.now() - window.shownAt }));
      assert.ok(after.clock - hidden.clock <= after.shown + 50,
                `${after.clock - hidden.clock} ms of game time in ${after.shown} ms shown`);
      assert.deepEqual(page.errors, []);
    } finally {
      await throttled.close();
    }
  });

  it('sends its sound through the audio graph: loud in a tone, silent in a rest', async () => {
    const seconds = 4;
    const page = await openPage(browser, `${server.url}busjump.html?audio=offline&seconds=${seconds}`);
    await startRiding(page);
    const subtickMs = 65536 / 1193180 / 32 * 1000;
    const end = Math.ceil((seconds * 1000 + 200) / subtickMs);
    await page.waitForFunction((e) => cga.tones().some((t) => t[0] > e), { timeout: eventTimeout }, end);
    const tones = await page.evaluate(() => cga.tones());
    const { rate, pieces } = await page.evaluate(() => cga.audioPieces());
    const stepMs = 2;
    const levels = await page.evaluate((ms) => cga.renderAudio(ms), stepMs);
    // The loudness inside each entry, a few milliseconds in from its edges.
    const inside = ([start, length]) => {
      const from = Math.ceil((start * subtickMs + 4) / stepMs);
      const to = Math.floor(((start + length) * subtickMs - 2) / stepMs);
      return levels.slice(from, to);
    };
    // A page the browser held up for longer than the sound catches up on (a machine with every
    // core busy) skips what it missed: only the entries the page handed sound for are judged,
    // and those must be nearly all of them.
    const spans = [];
    for (const [first, count] of [...pieces].sort((a, b) => a[0] - b[0])) {
      const last = spans[spans.length - 1];
      if (last && first <= last[1]) last[1] = Math.max(last[1], first + count);
      else spans.push([first, first + count]);
    }
    const sampleAt = (subticks) => (subticks * subtickMs * rate) / 1000;
    const handed = ([start, length]) => spans.some(([from, to]) => from <= sampleAt(start) && to >= sampleAt(start + length));
    const ended = tones.filter(([s, l]) => (s + l) * subtickMs < seconds * 1000 && inside([s, l]).length > 0);
    const played = ended.filter(handed);
    assert.ok(played.length >= ended.length * 0.8, `sound for ${played.length} of ${ended.length} entries`);
    const loud = played.filter((t) => t[2] === 40).map((t) => Math.max(...inside(t)));
    // A rest after a tone starts with the speaker cone's swing dying away: its second half is
    // where a "silent" tone that came out audible would show.
    const rests = played.filter((t) => t[2] === 32767).map((t) => {
      const levelsIn = inside(t);
      return Math.max(...levelsIn.slice(levelsIn.length >> 1));
    });
    assert.ok(loud.length > 10 && rests.length > 10, `${loud.length} tones, ${rests.length} rests`);
    assert.ok(Math.min(...loud) > 0.05, `quietest tone ${Math.min(...loud)}`);
    assert.ok(Math.max(...rests) < 0.001, `loudest rest ${Math.max(...rests)}`);
    const before = levels.slice(0, Math.floor((tones[0][0] * subtickMs) / stepMs));
    assert.ok(before.every((l) => l === 0), 'nothing before the first tone');
  });
});

describe('the page', () => {
  const failure = (page) => page.waitForSelector('#failure', { timeout: eventTimeout })
    .then((line) => line.evaluate((e) => ({ text: e.textContent, button: e.querySelector('button')?.textContent })));

  it('shows its frame and a black 4:3 picture with the name and a loading line before the code arrives', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 960, height: 760 });
    await page.setRequestInterception(true);
    let heldCode = null;
    page.on('request', (request) => {
      if (request.url().endsWith('.wasm')) heldCode = request;
      else request.continue();
    });
    await page.goto(server.url + 'minigolf.html');
    await page.waitForFunction(() => /Loading/.test(document.getElementById('notices').textContent), { timeout: eventTimeout });
    const cover = await page.evaluate(() => {
      const canvas = document.getElementById('picture');
      const box = canvas.getBoundingClientRect();
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0, black = 0;
      for (let i = 0; i < data.length; i += 4) (data[i] + data[i + 1] + data[i + 2] === 0 ? black++ : lit++);
      return { ratio: box.width / box.height, lit, black, bar: document.getElementById('bar').offsetHeight, title: document.title };
    });
    assert.ok(Math.abs(cover.ratio - 4 / 3) < 0.01, `the picture ${cover.ratio}, not 4:3`);
    assert.ok(cover.lit > 200 && cover.black > 10 * cover.lit, `writing on black: ${cover.lit} lit, ${cover.black} black`);
    assert.ok(cover.bar > 0, 'the bar above the picture is there');
    assert.equal(cover.title, 'Minigolf');
    await heldCode.continue();
    await gameShown(page);
    await context.close();
  });

  it('says what to do instead when opened from a file', async () => {
    const page = await openPage(browser, `file://${siteDir}/minigolf.html`, { ready: false });
    const line = await failure(page);
    assert.match(line.text, /cannot run from a file.*\.\/play web.*web server/);
    assert.equal(line.button, undefined, 'no retry: it would fail the same way');
  });

  const wasm = readFileSync(join(siteDir, 'minigolf.wasm'));
  for (const fault of [
    { what: 'missing', file: null, says: /could not be fetched from the server/ },
    { what: 'cut short', file: { body: wasm.subarray(0, wasm.length >> 1) }, says: /arrived damaged or incomplete/ },
  ]) {
    it(`tells of a code file ${fault.what} in one sentence with a retry`, async () => {
      const name = `code-${fault.what.replace(/ /g, '-')}`;
      server.overlay(name, null, { 'minigolf.wasm': fault.file });
      const page = await openPage(browser, `${server.url}alt/${name}/minigolf.html`, { ready: false });
      const line = await failure(page);
      assert.match(line.text, fault.says);
      assert.equal(line.button, 'Try again');
      assert.equal(await page.$eval('#message', (e) => e.textContent), '', 'none of the runtime\'s own text');
      assert.equal(await page.$('#loading'), null);
    });
  }

  it('plays a code file served with another content type, saying nothing of it', async () => {
    const body = readFileSync(join(siteDir, 'busjump.wasm'));
    server.overlay('code-as-text', null, { 'busjump.wasm': { body, type: 'text/plain' } });
    const page = await openPage(browser, `${server.url}alt/code-as-text/busjump.html`);
    const shown = await page.evaluate(() => ({
      message: document.getElementById('message').textContent,
      notices: document.getElementById('notices').textContent,
    }));
    assert.deepEqual(shown, { message: '', notices: '' });
    assert.deepEqual(page.errors, []);
  });

  it('shows sharp pixels when chosen, whole factors only, and keeps the choice for the site', async () => {
    const page = await openPage(browser, server.url + 'minigolf.html');
    await page.setViewport({ width: 1280, height: 960 });
    await typeAndWait(page, [' ']);  // the instructions: 80 columns in two colours
    const colours = async () => {
      const shot = readPng(await (await page.$('#picture')).screenshot());
      const seen = new Set();
      for (let i = 0; i < shot.rgba.length; i += 4) seen.add(shot.rgba.readUInt32BE(i));
      return seen.size;
    };
    const smooth = await colours();
    assert.ok(smooth > 2, `the smooth stretch blends: ${smooth} colours`);
    await page.click('#sharp');
    assert.equal(await colours(), 2);
    const size = () => page.$eval('#picture', (c) => [c.clientWidth, c.clientHeight, c.width, c.height]);
    const [shownW, shownH, drawnW, drawnH] = await size();
    assert.deepEqual([shownW, shownH], [drawnW, drawnH], 'no stretch after the whole factors');
    // The game reloaded in the middle is offered for resuming, or starts afresh if its journal
    // had not been stored yet: either way the page has loaded.
    await page.reload();
    await page.waitForFunction(() => document.getElementById('resume') || (window.cga && cga.frame().width > 0),
                               { timeout: eventTimeout });
    assert.equal(await page.$eval('#sharp', (b) => b.getAttribute('aria-pressed')), 'true', 'remembered');
  });

  it('says the game is over after q, and a key starts a new one', async () => {
    const page = await openPage(browser, server.url + 'minigolf.html');
    for (const batch of batches(scriptOf([...golfStart, 'type q'], false))) await typeAndWait(page, batch);
    assert.equal(await page.evaluate(() => cga.state()), 'ended');
    assert.match(await page.$eval('#ended', (e) => e.textContent), /game is over: press a key or tap/);
    await Promise.all([page.waitForNavigation({ timeout: eventTimeout }), page.keyboard.press('KeyX')]);
    await gameShown(page);
    assert.notEqual(await page.evaluate(() => cga.state()), 'ended');
    assert.equal(await page.$('#ended'), null);
  });
});

// Where the picture and the on-screen keys lie, and whether they overlap.
async function placement(page) {
  return page.evaluate(() => {
    const box = (e) => e.getBoundingClientRect();
    const [p, k, room] = ['picture', 'pad', 'screen'].map((id) => box(document.getElementById(id)));
    const overlap = p.left < k.right && k.left < p.right && p.top < k.bottom && k.top < p.bottom;
    // The room the keys leave, and the picture in its middle; with the keys below, that is the
    // middle of the screen across.
    const centred = Math.abs((p.left - room.left) - (room.right - p.right)) <= 1 &&
                    Math.abs((p.top - room.top) - (room.bottom - p.bottom)) <= 1 &&
                    (k.top < p.bottom || Math.abs(p.left - (innerWidth - p.right)) <= 1);
    return { shown: !document.getElementById('pad').hidden, overlap, centred, ratio: p.width / p.height,
             inside: p.right <= innerWidth + 0.5 && p.bottom <= innerHeight + 0.5 && k.right <= innerWidth + 0.5 &&
                     k.bottom <= innerHeight + 0.5 };
  });
}

// With `sharp`, whole factors only: the shape as near 4:3 as they come.
function assertBesideThePicture(where, what, { sharp = false } = {}) {
  assert.equal(where.shown, true, `${what}: keys shown`);
  assert.equal(where.overlap, false, `${what}: keys clear of the picture`);
  assert.equal(where.inside, true, `${what}: all on the screen`);
  assert.equal(where.centred, true, `${what}: the picture in the middle of its room`);
  assert.ok(Math.abs(where.ratio - 4 / 3) < (sharp ? 0.3 : 0.01), `${what}: the picture 4:3, not ${where.ratio}`);
}

describe('on a phone', () => {
  it('plays a whole hole of minigolf, the name typed on the device keyboard, with taps alone', async () => {
    const steps = ['key space', 'type N\nkey enter', 'type 1\nkey enter', 'type 1\nkey enter', 'type ann\nkey enter', 'type 2'];
    const desktop = replay('minigolf', scriptOf(steps, true), holeFolder());
    assert.equal(desktop.status, 0, desktop.stderr);
    const device = KnownDevices['iPhone 13'];
    const page = await openPage(browser, server.url + 'minigolf.html', { device });
    assertBesideThePicture(await placement(page), 'portrait');

    const tap = async (label) => actAndWait(page, async () => (await padKey(page, label)).tap());
    for (const label of ['Space', 'N', 'Enter', '1', 'Enter', '1', 'Enter']) await tap(label);
    // The device keyboard: characters come as text, without key events; Backspace takes the
    // field's mark away.
    await (await padKey(page, 'Type')).tap();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    const type = (c) => actAndWait(page, () => page.keyboard.sendCharacter(c));
    for (const c of 'anx') await type(c);
    await actAndWait(page, () => page.evaluate(() => document.execCommand('delete')));
    await type('n');
    await tap('Enter');
    assertSamePicture(await pageFrame(page), readPng(join(desktop.out, 'step4.png')), 'the name entered');
    await tap('2');
    assertSamePicture(await pageFrame(page), readPng(join(desktop.out, 'step5.png')), 'the hole played');
    await saveScreenshot(page, 'minigolf-phone.png');

    const { width, height } = device.viewport;
    await page.setViewport({ ...device.viewport, width: height, height: width, isLandscape: true });
    await page.waitForFunction(() => matchMedia('(orientation: landscape)').matches, { timeout: eventTimeout });
    assertBesideThePicture(await placement(page), 'landscape');
    assert.deepEqual(page.errors, []);
  });

  it('starts busjump and sets the throttle with taps; no key sticks under two fingers or a slide', async () => {
    const page = await openPage(browser, server.url + 'busjump.html', { device: KnownDevices['Pixel 5'] });
    assertBesideThePicture(await placement(page), 'portrait');
    // The full screen keeps the keys; sharp pixels keep the shape on a narrow screen.
    await (await page.$('#fullscreen')).tap();
    await page.waitForFunction(() => document.fullscreenElement?.contains(document.getElementById('pad')),
                               { timeout: eventTimeout });
    assertBesideThePicture(await placement(page), 'full screen');
    // The bar is outside the full screen: the phone's own gesture leaves it.
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: eventTimeout });
    await (await page.$('#sharp')).tap();
    assertBesideThePicture(await placement(page), 'sharp pixels', { sharp: true });
    await (await page.$('#sharp')).tap();
    const frame = () => page.evaluate(() => Array.from(cga.frame().data.subarray(0, 640 * 200 * 4)).join());
    for (let screen = 0; screen < 2; screen++) {
      const before = await frame();
      await (await padKey(page, 'any key')).tap();
      await page.waitForFunction((f) => Array.from(cga.frame().data.subarray(0, 640 * 200 * 4)).join() !== f,
                                 { timeout: eventTimeout, polling: 100 }, before);
    }
    for (let i = 0; i < 3; i++) await (await padKey(page, '6')).tap();
    // Three notches open: the engine note 2 Hz higher for each.
    await page.waitForFunction(() => cga.tones().some((t) => t[2] === 46), { timeout: eventTimeout });

    const cdp = await page.createCDPSession();
    const centre = async (label) => {
      const b = await (await padKey(page, label)).boundingBox();
      return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    };
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const held = () => page.$$eval('#pad button.down', (keys) => keys.map((k) => k.textContent));
    const [four, six] = [await centre('4'), await centre('6')];
    await touch('touchStart', [{ ...four, id: 1 }]);
    await touch('touchStart', [{ ...four, id: 1 }, { ...six, id: 2 }]);
    assert.deepEqual(await held(), ['4', '6']);
    await touch('touchEnd', [{ ...six, id: 2 }]);
    await touch('touchEnd', []);
    assert.deepEqual(await held(), [], 'both fingers lifted');
    await touch('touchStart', [{ ...four, id: 3 }]);
    await touch('touchMove', [{ x: four.x, y: four.y - 300, id: 3 }]);
    assert.deepEqual(await held(), [], 'the finger slid off');
    await touch('touchEnd', []);
    // A real keyboard's key puts the on-screen keys away.
    await page.keyboard.press('Shift');
    assert.equal(await page.$eval('#pad', (pad) => pad.hidden), true);
    assert.deepEqual(page.errors, []);
  });

  it('stays on the game through swipes and pinches over the picture and the keys', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.emulate(KnownDevices['Pixel 5']);
    await page.goto(server.url + 'index.html');
    await Promise.all([page.waitForNavigation(), page.click('a[href="minigolf.html"]')]);
    await gameShown(page);
    const cdp = await page.createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const picture = await (await page.$('#picture')).boundingBox();
    const keys = await (await page.$('#pad')).boundingBox();
    for (const area of [picture, keys]) {
      const y = area.y + area.height / 2;
      for (const [from, to] of [[area.x + 5, area.x + area.width - 5], [area.x + area.width - 5, area.x + 5]]) {
        await touch('touchStart', [{ x: from, y, id: 1 }]);
        for (let step = 1; step <= 5; step++) await touch('touchMove', [{ x: from + ((to - from) * step) / 5, y, id: 1 }]);
        await touch('touchEnd', []);
      }
      const cx = area.x + area.width / 2;
      await touch('touchStart', [{ x: cx - 10, y, id: 1 }, { x: cx + 10, y, id: 2 }]);
      await touch('touchMove', [{ x: cx - 100, y, id: 1 }, { x: cx + 100, y, id: 2 }]);
      await touch('touchEnd', []);
    }
    const where = await page.evaluate(() => ({
      page: location.pathname, scrolled: [scrollX, scrollY], zoom: visualViewport.scale,
      touchAction: getComputedStyle(document.getElementById('picture')).touchAction,
      overscroll: getComputedStyle(document.body).overscrollBehaviorX,
    }));
    assert.deepEqual(where, { page: '/minigolf.html', scrolled: [0, 0], zoom: 1, touchAction: 'none', overscroll: 'none' });
    assert.ok(await page.evaluate(() => cga.frame().width > 0));
    await context.close();
  });
});

describe('installed and offline', () => {
  const holeSteps = [...golfStart, 'type 2'];
  let desktop;
  before(() => {
    desktop = replay('minigolf', scriptOf(holeSteps, true), holeFolder());
    assert.equal(desktop.status, 0, desktop.stderr);
  });
  // Plays the first hole of the first course (one stroke) and compares the pictures with replay's.
  async function playHole(page) {
    for (const [i, batch] of batches(scriptOf(holeSteps, false)).entries()) {
      await typeAndWait(page, batch);
      if (i >= golfStart.length - 1) assertSamePicture(await pageFrame(page), readPng(join(desktop.out, `step${i}.png`)), `step ${i}`);
    }
  }

  it('is installable, asks to keep its storage, and after one visit plays both games with the server stopped', async () => {
    const site = await serve(siteDir);
    // Installing needs a profile of the browser's own, not an incognito-like one.
    const context = browser.defaultBrowserContext();
    const countPersist = () => {
      window.persistAsked = 0;
      const ask = navigator.storage.persist.bind(navigator.storage);
      navigator.storage.persist = () => (window.persistAsked++, ask());
    };
    const visit = await openPage(browser, site.url + 'busjump.html', { context, setup: countPersist });
    await visit.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: eventTimeout });
    const cdp = await visit.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    assert.equal(await visit.evaluate(() => window.persistAsked), 1);
    await visit.close();

    await site.close();
    await assert.rejects(fetch(site.url + 'minigolf.html'), 'the server is stopped');
    const golf = await openPage(browser, site.url + 'minigolf.html', { context });
    await playHole(golf);
    const bus = await openPage(browser, site.url + 'busjump.html', { context });
    await startRiding(bus);
    assert.deepEqual([...golf.errors, ...bus.errors], []);
    await golf.close();
    await bus.close();
  });

  it('plays the holes a site owner changed whenever the site can be reached', async () => {
    const holes = holeFolder();
    execFileSync('sh', [join(root, 'web/bundle-holes.sh'), holes]);
    server.overlay('owner', holes);
    const context = await browser.createBrowserContext();
    const first = await openPage(browser, `${server.url}alt/owner/minigolf.html`, { context });
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: eventTimeout });
    await playHole(first);
    // The owner's way to change a hole: the file dropped into holes/, the bundle made again.
    writeFileSync(join(holes, 'HOLE1.DAT'), '1,2\r\n');
    execFileSync('sh', [join(root, 'web/bundle-holes.sh'), holes]);
    const bad = replay('minigolf', scriptOf(golfStart, false), holes);
    const again = await openPage(browser, `${server.url}alt/owner/minigolf.html`, { context });
    for (const batch of batches(scriptOf(golfStart, false))) await typeAndWait(again, batch);
    assert.equal(await again.$eval('#message', (e) => e.textContent), bad.stderr.trim().split('\n')[0]);
    await context.close();
    rmSync(holes, { recursive: true });
  });

  it('replaces the kept copy whole when the site has a new build', async () => {
    const worker = readFileSync(join(siteDir, 'service-worker.js'), 'utf8');
    const version = /var version = '([0-9a-f]+)'/.exec(worker)[1];
    server.overlay('new-build', null);
    const context = await browser.createBrowserContext();
    const page = await openPage(browser, `${server.url}alt/new-build/busjump.html`, { context });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: eventTimeout });
    const kept = () => page.evaluate(() => caches.keys());
    assert.deepEqual(await kept(), [`cga-site-${version}`]);
    server.overlay('new-build', null, { 'service-worker.js': { body: worker.replace(version, 'next') } });
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => caches.keys().then((k) => k.join() === 'cga-site-next'), { timeout: eventTimeout });
    await context.close();
  });

  it('plays from the hole files one by one when the bundle is damaged', async () => {
    server.overlay('bad-bundle', null, { 'holes/course.bundle': { body: 'CGA-HOLES 1\nHOLE1.DAT 9999\n1,2' } });
    const page = await openPage(browser, `${server.url}alt/bad-bundle/minigolf.html`);
    await playHole(page);
    assert.deepEqual(page.errors, []);
  });
});

describe("the site's server (./play web)", () => {
  let site, python, url;
  before(async () => {
    site = scratch();
    writeFileSync(join(site, 'index.html'), '<p>games</p>');
    writeFileSync(join(site, 'index.html.br'), brotliCompressSync('<p>games</p>'));
    writeFileSync(join(site, 'code.wasm'), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]));
    writeFileSync(join(site, 'code.wasm.br'), brotliCompressSync(readFileSync(join(site, 'code.wasm'))));
    writeFileSync(join(site, 'code.wasm.gz'), gzipSync(readFileSync(join(site, 'code.wasm'))));
    // A hole file changed after the site was built: its copies are older and no longer it.
    writeFileSync(join(site, 'HOLE1.DAT.br'), brotliCompressSync('old'));
    writeFileSync(join(site, 'HOLE1.DAT'), 'new');
    utimesSync(join(site, 'HOLE1.DAT.br'), new Date(2000, 0, 1), new Date(2000, 0, 1));
    python = spawn('python3', [join(root, 'web/serve.py'), site, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
    url = await new Promise((resolve, reject) => {
      python.stdout.once('data', (line) => resolve(/http:\S+\//.exec(String(line))[0]));
      python.once('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
    });
  });
  after(() => python?.kill());

  const fetchRaw = (path, encodings) => new Promise((resolve, reject) => {
    get(url + path, { headers: { 'Accept-Encoding': encodings } }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ headers: response.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });

  for (const c of [
    { path: 'code.wasm', accept: 'gzip, deflate, br', encoding: 'br', type: 'application/wasm' },
    { path: 'code.wasm', accept: 'gzip', encoding: 'gzip', type: 'application/wasm' },
    { path: 'code.wasm', accept: 'br;q=0, gzip', encoding: 'gzip', type: 'application/wasm' },
    { path: 'code.wasm', accept: 'identity', encoding: undefined, type: 'application/wasm' },
    { path: '', accept: 'br', encoding: 'br', type: 'text/html; charset=utf-8', file: 'index.html' },
    { path: 'HOLE1.DAT', accept: 'br', encoding: undefined },
  ]) {
    it(`sends /${c.path} to a browser accepting "${c.accept}" as ${c.encoding || 'it is'}`, async () => {
      const { headers, body } = await fetchRaw(c.path, c.accept);
      assert.equal(headers['content-encoding'], c.encoding);
      if (c.type) assert.equal(headers['content-type'], c.type);
      const decoded = { br: brotliDecompressSync, gzip: gunzipSync }[c.encoding] || ((b) => b);
      assert.deepEqual(decoded(body), readFileSync(join(site, c.file || c.path)));
    });
  }
});

// What a player's first visit costs on the wire, as ./play web sends the built site. The code
// once grew by a third unnoticed (a library call brought in the whole C++ stream library).
describe('the first visit', () => {
  let python, url;
  before(async () => {
    python = spawn('python3', [join(root, 'web/serve.py'), siteDir, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
    url = await new Promise((resolve, reject) => {
      python.stdout.once('data', (line) => resolve(/http:\S+\//.exec(String(line))[0]));
      python.once('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
    });
  });
  after(() => python?.kill());

  it("sends under 250 KB until minigolf's first picture", async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      let bytes = 0;
      cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
      await page.goto(url + 'minigolf.html', { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout, polling: 'raf' });
      assert.ok(bytes > 50 * 1024, `only ${bytes} bytes counted: the code cannot have come`);
      assert.ok(bytes < 250 * 1024, `${(bytes / 1024).toFixed(1)} KB on the wire`);
    } finally {
      await context.close();
    }
  });
});
