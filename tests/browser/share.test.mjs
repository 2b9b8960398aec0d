// Game links in headless Chromium: a finished game's "Share this game" link played back in a
// fresh profile, "Play from here" going on live, and links the page refuses in one sentence.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateRawSync, inflateRawSync } from 'node:zlib';

import {
  assertSamePicture, batches, eventTimeout, gameShown, openPage, pageFrame, readPng, replay, replayBinary, scratch, scriptOf, start, startRiding,
  typeAndWait,
} from './support.mjs';

let browser, server;
before(async () => ({ browser, server } = await start()));
after(async () => {
  await browser?.close();
  await server?.close();
});

async function fileIn(page, path) {
  return Buffer.from(await page.evaluate((p) => Array.from(cga.readFile(p) || []), path));
}

// One player on 18 holes that one stroke straight up drops, so that a whole game is quick.
const golfStart = ['key space', 'type N\nkey enter', 'type 1\nkey enter', 'type 1\nkey enter', 'type ann\nkey enter'];
const hole = ['type 1', 'key space'];
const wholeGame = [...golfStart, ...Array(18).fill(hole).flat(), 'key space', 'type N\nkey enter'];
// The batches and the keys before the stroke of hole 5.
const beforeHole5 = golfStart.length + 4 * hole.length;
const keysBeforeHole5 = 11 + 4 * 2;

describe('a game shared as a link', () => {
  let holes, desktop, board, url, link, lastPicture;
  before(async () => {
    holes = scratch();
    const straight = readFileSync(new URL('../fixtures/fame/straight_hole.DAT', import.meta.url));
    for (let n = 1; n <= 18; n++) writeFileSync(join(holes, `HOLE${n}.DAT`), straight);
    desktop = replay('minigolf', scriptOf(wholeGame, true), holes);
    assert.equal(desktop.status, 0, desktop.stderr);
    board = readFileSync(join(holes, 'ZARIZ18.DAT'));
    rmSync(join(holes, 'ZARIZ18.DAT'));
    server.overlay('shared', holes);
    url = `${server.url}alt/shared/minigolf.html`;

    const page = await openPage(browser, url);
    for (const batch of batches(scriptOf(wholeGame, false))) await typeAndWait(page, batch);
    await page.waitForFunction(() => cga.shareLink(), { timeout: eventTimeout });
    link = await page.evaluate(() => cga.shareLink());
    lastPicture = await pageFrame(page);
    assert.equal((await fileIn(page, 'ZARIZ18.DAT')).toString('latin1'), board.toString('latin1'));
    assert.deepEqual(await page.$eval('#share', (p) => [p.querySelector('input').value, p.querySelector('button').textContent]),
                     [link, 'Copy the link']);
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  });
  after(() => rmSync(holes, { recursive: true }));

  it('plays back in a fresh profile to the board and the last picture of the game, and the desktop replays the same link', async () => {
    assert.match(link, /^http:\/\/[^#]+\/alt\/shared\/minigolf\.html#game=[A-Za-z0-9_-]+$/);
    const page = await openPage(browser, `${link}&speed=8`, { ready: false });
    await page.waitForFunction(() => cga.playback()?.shown, { timeout: eventTimeout });
    assert.deepEqual(await page.$$eval('#playback-controls button', (b) => b.map((e) => e.textContent)),
                     ['Pause', '1\u00d7', '2\u00d7', '8\u00d7', 'Play from here']);
    await page.waitForFunction(() => cga.state() === 'ended', { timeout: eventTimeout, polling: 50 });
    assertSamePicture(await pageFrame(page), lastPicture, 'the last picture');
    const played = await page.evaluate(() => cga.playback());
    assert.equal(played.keys, played.total);
    assert.equal((await fileIn(page, `${played.folder}/ZARIZ18.DAT`)).toString('latin1'), board.toString('latin1'));
    assert.equal(await page.$eval('#playback-over', (p) => p.firstChild.textContent), 'The shared game is over.');
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();

    const out = join(scratch(), 'out');
    const run = spawnSync(replayBinary, ['minigolf', '--link', link, out, '--dir', holes], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(readFileSync(join(out, 'ZARIZ18.DAT')).toString('latin1'), board.toString('latin1'));
    rmSync(join(out, '..'), { recursive: true });
  });

  it('plays on live from hole 5 with "Play from here" and enters the board an uninterrupted game does', async () => {
    const page = await openPage(browser, `${link}&at=${keysBeforeHole5}&paused=1`, { ready: false });
    await page.waitForFunction((k) => cga.playback()?.shown && cga.playback().keys === k, { timeout: eventTimeout }, keysBeforeHole5);
    await Promise.all([page.waitForNavigation(), page.$eval('#play-from-here', (b) => b.click())]);
    await gameShown(page);
    await page.waitForFunction(() => cga.state() === 'waiting', { timeout: eventTimeout });
    assert.ok(!(await page.evaluate(() => location.hash)), 'the live game no longer opens the link');
    assertSamePicture(await pageFrame(page), readPng(join(desktop.out, `step${beforeHole5 - 1}.png`)), 'in hole 5');
    for (const batch of batches(scriptOf(wholeGame, false)).slice(beforeHole5)) await typeAndWait(page, batch);
    assert.equal(await page.evaluate(() => cga.state()), 'ended');
    assert.equal((await fileIn(page, 'ZARIZ18.DAT')).toString('latin1'), board.toString('latin1'), 'the board entered once');
    await page.waitForFunction(() => cga.shareLink(), { timeout: eventTimeout });
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  });

  it('plays a link that carries its hole files on a site whose own holes differ, at full speed to its end', async () => {
    const contents = inflateRawSync(Buffer.from(link.replace(/^.*#game=/, ''), 'base64url'));
    const head = contents.subarray(0, 9 + contents[8]);
    assert.equal(contents[9 + contents[8]], 0, 'a game on the site\'s own holes carries none');
    const straight = readFileSync(join(holes, 'HOLE1.DAT'));
    const carried = [];
    for (let n = 1; n <= 18; n++) {
      const name = Buffer.from(`HOLE${n}.DAT`);
      const size = Buffer.alloc(4);
      size.writeUInt32LE(straight.length);
      carried.push(Buffer.from([name.length]), name, size, straight);
    }
    const value = deflateRawSync(Buffer.concat([head, Buffer.from([18]), ...carried, contents.subarray(10 + contents[8])]));
    const page = await openPage(browser, `${server.url}minigolf.html#game=${value.toString('base64url')}&at=1000`, { ready: false });
    await page.waitForFunction(() => cga.state() === 'ended', { timeout: eventTimeout, polling: 50 });
    assert.ok(await page.$('#playback-over'), await page.evaluate(() => document.getElementById('notices').innerText));
    const played = await page.evaluate(() => cga.playback());
    assert.ok(played.total > 40 && played.keys === played.total, JSON.stringify(played));
    assert.equal((await fileIn(page, `${played.folder}/ZARIZ18.DAT`)).toString('latin1'), board.toString('latin1'));
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  });

  it('refuses in one sentence a link whose holes changed, one of another build, and one too long', async () => {
    const value = link.replace(/^.*#game=/, '');
    const contents = inflateRawSync(Buffer.from(value, 'base64url'));
    const build = contents.subarray(9, 9 + contents[8]).toString('latin1');
    const other = Buffer.concat([contents.subarray(0, 8), Buffer.from([5]), Buffer.from('0.0.1'), contents.subarray(9 + contents[8])]);
    const cases = [
      { what: 'the site\'s own holes', url: `${server.url}minigolf.html#game=${value}`,
        said: /^This game was played on other hole files than this site's \(.*HOLE\d+\.DAT.*\), so it cannot be played back\.$/ },
      { what: 'another build', url: `${url}#game=${deflateRawSync(other).toString('base64url')}`,
        said: new RegExp(`^This link was made by another build of the game \\(version 0\\.0\\.1\\), which may play it otherwise than this one \\(version ${build.replace(/\./g, '\\.')}\\)\\.$`) },
      { what: 'too long', url: `${url}#game=${'A'.repeat(70000)}`, said: /^This link is longer than the 65536 characters a game's link may have, and is not played\.$/ },
    ];
    for (const c of cases) {
      const page = await openPage(browser, c.url, { ready: false });
      const line = await page.waitForSelector('#playback', { timeout: eventTimeout });
      assert.match(await line.evaluate((p) => p.firstChild.textContent), c.said, c.what);
      assert.equal(await line.$eval('button', (b) => b.textContent), 'Play a new game', c.what);
      assert.equal(await page.evaluate(() => cga.draws().count), 0, `${c.what}: nothing played`);
      await page.browserContext().close();
    }
  });
});

// A busjump run ends only in a win, minutes of riding in real time, so its link is made from
// the journal of a ride still going: played back at full speed in a fresh profile, it ends on
// the picture the desktop's replay of the same link ends on, the bike down the track.
describe('a busjump ride as a link', () => {
  it('plays back to the picture the desktop replay of the link ends on', async () => {
    const page = await openPage(browser, `${server.url}busjump.html`);
    await startRiding(page);
    await page.evaluate(() => {
      for (const key of '66666666') document.dispatchEvent(new KeyboardEvent('keydown', { key }));
    });
    // Well into the ride: the bike has left the top lane.
    const from = await page.evaluate(() => cga.clock());
    await page.waitForFunction((t) => cga.clock() > t + 4000, { timeout: eventTimeout, polling: 100 }, from);
    // The polls that found no key are written with the next key taken: one more, so that the
    // journal holds the ride up to here.
    const size = await page.evaluate(() => FS.stat('/journal/busjump.journal').size);
    await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: '4' })));
    await page.waitForFunction((n) => FS.stat('/journal/busjump.journal').size > n, { timeout: eventTimeout, polling: 50 }, size);
    const link = await page.evaluate(() => Module.cgaShare.makeLink(FS.readFile('/journal/busjump.journal')));
    assert.match(link, /^http:\/\/[^#]+\/busjump\.html#game=[A-Za-z0-9_-]+$/);
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();

    const out = join(scratch(), 'out');
    const run = spawnSync(replayBinary, ['busjump', '--link', link, out], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const watched = await openPage(browser, `${link}&at=100000`, { ready: false });
    await watched.waitForFunction(() => cga.playback() && cga.playback().keys === cga.playback().total && cga.state() !== 'running',
                                  { timeout: eventTimeout, polling: 50 });
    const played = await watched.evaluate(() => cga.playback());
    assert.ok(played.total >= 10, JSON.stringify(played));
    assertSamePicture(await pageFrame(watched), readPng(join(out, 'end.png')), 'the end of the ride');
    assert.deepEqual(watched.errors, []);
    await watched.browserContext().close();
    rmSync(join(out, '..'), { recursive: true });
  });
});
