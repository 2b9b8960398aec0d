// The hole editor in headless Chromium: a hole drawn with its tools against the same hole written
// by hand and the desktop holecheck; the checker's pockets on the grid; a hole played from the
// editor against the desktop game playing the checker's strokes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, rmSync, watch, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { deflateRawSync } from 'node:zlib';

import { batches, eventTimeout, openPage, pageFrame, readPng, replay, replayBinary, scratch, start, typeAndWait } from './support.mjs';

const holecheck = process.env.HOLECHECK || join(dirname(replayBinary), 'holecheck');

let browser, server;
before(async () => ({ browser, server } = await start()));
after(async () => {
  await browser?.close();
  await server?.close();
});

// A small hole, quick to check, with every kind of record: a walled box, a wall across, a post
// and a staircase, the cup at the top and three tee columns at the bottom.
const drawnHole = '7,3,20,16,3,19,28\r\nH,14,26,14\r\nH,14,26,30\r\nV,14,30,14\r\nV,14,30,26\r\nH,18,22,22\r\n' +
                  'V,16,19,17\r\nD,22,24,1,16,1\r\n';

const linkTo = (text) => 'editor.html#hole=' + deflateRawSync(Buffer.from(text)).toString('base64url');

// The checker's report on the hole the editor shows, once the worker has given it.
async function checked(page) {
  await page.waitForFunction(() => editor.checked(), { timeout: eventTimeout, polling: 50 });
  return page.evaluate(() => editor.report());
}

// The middle of grid cell (col, row) in the page's coordinates.
async function cellPoint(page, col, row) {
  const box = await page.$eval('#grid', (g) => {
    const r = g.getBoundingClientRect();
    return { x: r.left + g.clientLeft, y: r.top + g.clientTop, w: g.clientWidth, h: g.clientHeight };
  });
  return { x: box.x + (col + 0.5) * box.w / 40, y: box.y + (row + 0.5) * box.h / 40 };
}
async function drag(page, tool, from, to = from) {
  await page.click(`input[name=tool][value=${tool}]`);
  const a = await cellPoint(page, ...from), b = await cellPoint(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}
async function setNumber(page, id, value) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.keyboard.type(String(value));
  await page.keyboard.press('Tab');
}

// Waits for a download to be complete: the browser writes it under another name and renames
// it, which its folder's watch reports.
async function waitForFile(path) {
  const watcher = watch(dirname(path));
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no download ${path}`)), eventTimeout);
      const check = () => {
        if (!existsSync(path)) return;
        clearTimeout(timer);
        resolve();
      };
      watcher.on('change', check);
      check();
    });
  } finally {
    watcher.close();
  }
}

function holecheckOn(dir, name) {
  const run = spawnSync(holecheck, [name], { cwd: dir, encoding: 'utf8' });
  if (run.error) throw run.error;
  return run;
}

describe('hole editor', () => {
  it('draws a hole with its tools that downloads as the hand-written file, which holecheck passes as the page did', async () => {
    const page = await openPage(browser, server.url + 'editor.html', { ready: false });
    const downloads = scratch();
    const cdp = await page.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
                   { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await page.click('#new');
    // The new hole's border, erased wall by wall: a cell in two walls erases the later one.
    for (const cell of [[1, 1], [5, 1], [5, 39], [39, 5]]) await drag(page, 'erase', cell);
    assert.equal(await page.evaluate(() => editor.text()), '1,3,20,8,3,19,34\r\n');
    await setNumber(page, 'number', 7);
    await setNumber(page, 'reference', 7);
    await drag(page, 'tee', [19, 28], [21, 28]);
    await drag(page, 'cup', [20, 16]);
    await drag(page, 'H', [14, 14], [26, 14]);
    await drag(page, 'H', [14, 30], [26, 30]);
    await drag(page, 'V', [14, 14], [14, 30]);
    await drag(page, 'V', [26, 14], [26, 30]);
    await drag(page, 'H', [18, 22], [22, 22]);
    await drag(page, 'V', [17, 16], [17, 19]);
    await drag(page, 'D', [22, 17], [24, 19]);
    // A wall too many, undone; redone and undone again from the keyboard.
    await drag(page, 'H', [15, 25], [20, 25]);
    await page.click('#undo');
    await page.click('#redo');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => editor.text()), drawnHole);

    await page.click('#download');
    const file = join(downloads, 'HOLE7.DAT');
    await waitForFile(file);
    assert.deepEqual(readdirSync(downloads), ['HOLE7.DAT']);
    assert.equal(readFileSync(file, 'latin1'), drawnHole, 'the download, byte for byte');
    const desktop = holecheckOn(downloads, 'HOLE7.DAT');
    assert.equal(desktop.status, 0, desktop.stdout + desktop.stderr);
    const report = await checked(page);
    assert.equal(report.report.lines.join('\n') + '\n', desktop.stdout, 'the page checks as the desktop does');
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
    rmSync(downloads, { recursive: true });
  });

  it('ends a check made stale by an edit and checks the hole as it now is', async () => {
    // The open 39 x 39 box takes seconds to check: it is still being checked when the file comes.
    const open = '1,3,20,8,3,19,34\r\nH,1,39,1\r\nH,1,39,39\r\nV,1,39,1\r\nV,1,39,39\r\n';
    const page = await openPage(browser, server.url + linkTo(open), { ready: false });
    await page.waitForFunction((t) => editor.text() === t && editor.checking(), { timeout: eventTimeout }, open);
    const dir = scratch();
    writeFileSync(join(dir, 'HOLE7.DAT'), drawnHole);
    await (await page.$('#open')).uploadFile(join(dir, 'HOLE7.DAT'));
    const { report } = await checked(page);
    assert.equal(await page.evaluate(() => editor.text()), drawnHole);
    assert.equal(report.name, 'HOLE7.DAT');
    assert.equal(await page.evaluate(() => editor.workers()), 2, 'the stale check ended with its worker');
    await page.browserContext().close();
    rmSync(dir, { recursive: true });
  });

  it('marks the cells of a pocket, and only those, on the grid', async () => {
    // The tee boxed in at the bottom, the cup outside the box: every cell the ball reaches is lost.
    const pocket = '101,3,20,5,1,20,36\r\nH,1,39,1\r\nH,1,39,39\r\nV,1,39,1\r\nV,1,39,39\r\nH,15,25,33\r\n' +
                   'V,33,38,15\r\nV,33,38,25\r\n';
    const page = await openPage(browser, server.url + linkTo(pocket), { ready: false });
    const { report } = await checked(page);
    assert.equal(await page.evaluate(() => editor.text()), pocket, 'the link carries the hole');
    const dir = scratch();
    writeFileSync(join(dir, 'HOLE1.DAT'), pocket);
    const desktop = holecheckOn(dir, 'HOLE1.DAT');
    assert.equal(report.lines.join('\n') + '\n', desktop.stdout);
    const dead = report.study.dead_cells;
    assert.ok(dead.length > 8, `a pocket of ${dead.length} cells`);
    const marked = await page.evaluate(() => {
      const g = document.getElementById('grid');
      const data = g.getContext('2d').getImageData(0, 0, g.width, g.height).data;
      const cells = [];
      for (let i = 0; i < 1600; i++) {
        const at = ((Math.floor(i / 40) * 4 + 2) * g.width + (i % 40) * 8 + 4) * 4;
        if (data[at] === 0xff && data[at + 1] === 0x55 && data[at + 2] === 0xff) cells.push(i);
      }
      return cells;
    });
    assert.deepEqual(marked, [...dead].sort((a, b) => a - b));
    await page.browserContext().close();
    rmSync(dir, { recursive: true });
  });

  it('shares a hole as a link, and refuses a link too long for one in a sentence', async () => {
    const page = await openPage(browser, server.url + linkTo(drawnHole), { ready: false });
    await page.waitForFunction((t) => editor.text() === t, { timeout: eventTimeout }, drawnHole);
    await page.click('#share');
    await page.waitForFunction(() => !document.getElementById('link').hidden, { timeout: eventTimeout });
    const link = await page.$eval('#link', (e) => e.value);
    assert.match(link, /editor\.html#hole=[A-Za-z0-9_-]+$/);
    const opened = await openPage(browser, link, { ready: false });
    await opened.waitForFunction((t) => editor.text() === t, { timeout: eventTimeout }, drawnHole);
    const long = await openPage(browser, server.url + 'editor.html#hole=' + 'A'.repeat(9000), { ready: false });
    await long.waitForFunction(() => /longer than a hole link can be/.test(document.getElementById('message').textContent),
                               { timeout: eventTimeout });
    for (const p of [page, opened, long]) await p.browserContext().close();
  });

  it('keeps 18 holes as my course, downloaded as a zip the desktop game plays and played in the page alike', async () => {
    const page = await openPage(browser, server.url + linkTo(drawnHole), { ready: false });
    const downloads = scratch();
    const cdp = await page.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
                   { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await page.waitForFunction((t) => editor.text() === t, { timeout: eventTimeout }, drawnHole);
    await page.click('#play-course');
    assert.match(await page.$eval('#message', (e) => e.textContent), /^18 of the 18 places of my course are empty/);
    // The button's own click: on a busy machine puppeteer once found no point to click on it
    // ("not clickable") between two of the eighteen.
    for (let n = 0; n < 18; n++) await page.$eval('#keep', (button) => button.click());
    await page.click('#download-course');
    const zip = join(downloads, 'my-course.zip');
    await waitForFile(zip);
    const course = scratch();
    const unzip = spawnSync('python3', ['-m', 'zipfile', '-e', zip, course], { encoding: 'utf8' });
    assert.equal(unzip.status, 0, unzip.stderr);
    const names = Array.from({ length: 18 }, (_, i) => `HOLE${i + 1}.DAT`);
    assert.deepEqual(readdirSync(course).sort(), [...names].sort());
    for (const name of names) assert.equal(readFileSync(join(course, name), 'latin1'), drawnHole, name);
    const checks = spawnSync(holecheck, ['HOLE1.DAT', 'HOLE18.DAT'], { cwd: course, encoding: 'utf8' });
    assert.equal(checks.status, 0, checks.stdout + checks.stderr);

    const steps = ['key space', 'type N\nkey enter', 'type 1\nkey enter', 'type 1\nkey enter', 'type ann\nkey enter'];
    const desktop = replay('minigolf', steps.map((keys) => `${keys}\nwait 60000\n`).join('') + 'snap first\n', course);
    assert.equal(desktop.status, 0, desktop.stderr);
    // The button's own click, as for the keeps: a mouse click that found no point on it while the
    // busy page laid itself out left the navigation waited for to time out, once.
    await Promise.all([page.waitForNavigation({ timeout: eventTimeout }), page.$eval('#play-course', (b) => b.click())]);
    assert.match(page.url(), /minigolf\.html\?course=mine$/);
    await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout });
    for (const batch of batches(steps.join('\nwait 1\n'))) await typeAndWait(page, batch);
    const got = await pageFrame(page), want = readPng(join(desktop.out, 'first.png'));
    assert.ok(got.rgba.equals(want.rgba), 'the first hole of my course, as the desktop game shows it');
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
    for (const dir of [downloads, course]) rmSync(dir, { recursive: true });
  });

  it('plays the hole in minigolf, holed out with the strokes the checker gives', async () => {
    const hole = drawnHole.replace(/^7,3,20,16,3,19,28/, '7,3,20,16,1,19,28');
    const page = await openPage(browser, server.url + linkTo(hole), { ready: false });
    const { report } = await checked(page);
    assert.equal(report.ok, true, report.lines.join('\n'));
    const shots = report.tees[0].shots;
    assert.equal(shots.length, report.tees[0].fewest);
    await Promise.all([page.waitForNavigation({ timeout: eventTimeout }), page.$eval('#play', (b) => b.click())]);
    assert.match(page.url(), /minigolf\.html\?course=try$/);
    await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout });

    // Each stroke: the putter turned from straight up to its direction, a key at a time (the game
    // drops keys typed ahead of a turn), then the strength key.
    const strokes = shots.flatMap(([direction, key]) => [...Array(direction - 1).fill('type .'), `type ${key % 10}`]);
    const steps = ['key space', 'type N\nkey enter', 'type 1\nkey enter', 'type 1\nkey enter', 'type ann\nkey enter',
                   ...strokes];
    const script = steps.map((keys) => `${keys}\nwait 60000\n`).join('') + 'snap card\n';
    const holes = scratch();
    for (let n = 1; n <= 36; n++) writeFileSync(join(holes, `HOLE${n}.DAT`), hole);
    const desktop = replay('minigolf', script, holes);
    assert.equal(desktop.status, 0, desktop.stderr);
    const screens = readFileSync(join(desktop.out, 'screens.txt'), 'utf8');
    const card = screens.slice(screens.lastIndexOf('card t='));
    assert.match(card, new RegExp(`\nANN +│ *${shots.length}│`), 'the score card after the last stroke: ' + card);

    for (const batch of batches(steps.join('\nwait 1\n'))) await typeAndWait(page, batch);
    const got = await pageFrame(page), want = readPng(join(desktop.out, 'card.png'));
    assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`);
    assert.ok(got.rgba.equals(want.rgba), 'the page shows the score card the desktop game does');
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
    rmSync(holes, { recursive: true });
  });
});
