// What the browser tests share: the browser, the site's server, the desktop's replay of the
// same keys, and readers for replay's pictures.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, cpSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const here = new URL('.', import.meta.url).pathname;
export const root = resolve(here, '../..');
export const siteDir = process.env.SITE_DIR || join(root, 'build-web/site');
export const replayBinary = process.env.REPLAY || join(root, 'build/tools/replay');
export const dataDir = join(root, 'data');
export const outDir = process.env.BROWSER_OUT || join(root, 'build-web/browser-tests');
// Generous: a loaded machine may be slow, and every wait is for an event, never a fixed time.
export const eventTimeout = 60000;

export function scratch() {
  return mkdtempSync(join(tmpdir(), 'cga-browser-'));
}

export async function start() {
  const server = await serve(siteDir);
  return { server, browser: await launch() };
}

// Headless Chromium. Hidden tabs are kept from being slowed down, unless `throttled`, as a
// player's browser has them.
export function launch({ throttled = false } = {}) {
  const root_user = process.getuid && process.getuid() === 0;
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...(root_user ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required',
           ...(throttled ? [] : ['--disable-background-timer-throttling', '--disable-renderer-backgrounding'])],
  });
}

// A page in a fresh browser profile of its own (its own IndexedDB), with the page's errors
// collected. Its time of day is 12:00:00, replay's clock at the start, so that the golf game
// seeds its random numbers alike; each reading of it is a millisecond later than the one
// before, so that file times still tell the browser's file store what has changed.
// With `ready: false` it does not wait for the game's first picture; `device` is one of
// puppeteer's KnownDevices to emulate (a phone: touch only, its screen); `context` a browser
// context (a profile) to open it in, sharing its storage with the other pages there; `setup` a
// function run in the page before its scripts.
export async function openPage(browser, url, { ready = true, device = null, context = null, setup = null } = {}) {
  const page = context ? await windowIn(browser, context) : await (await browser.createBrowserContext()).newPage();
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.evaluateOnNewDocument(() => {
    const RealDate = Date;
    let time = new RealDate(2000, 0, 1, 12, 0, 0).getTime();
    window.Date = class extends RealDate {
      constructor(...args) {
        if (args.length === 0) super(time++);
        else super(...args);
      }
      static now() { return time++; }
    };
  });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  if (device) await page.emulate(device);
  else await page.setViewport({ width: 960, height: 760 });
  await page.goto(url);
  if (ready) await gameShown(page);
  return page;
}

// Waits for the game's first picture; if none comes, says what the page showed instead.
export function gameShown(page) {
  return page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout }).catch(async (e) => {
    const shown = await page.evaluate(() => ({ hidden: document.hidden, text: document.body.innerText.slice(0, 300),
                                              run: window.Module?.calledRun, draws: window.cga?.draws(), state: window.cga?.state() }));
    throw new Error(`${e.message}: ${JSON.stringify(shown)}; page errors: ${page.errors.join('; ')}`);
  });
}

// A page in a window of its own in `context`: a second tab in the same window would be hidden,
// and a hidden page holds its game.
async function windowIn(browser, context) {
  const session = await browser.target().createCDPSession();
  await session.send('Target.createTarget',
                                          { url: 'about:blank', browserContextId: context.id, newWindow: true });
  await session.detach();
  const target = await browser.waitForTarget(
    (t) => t.type() === 'page' && t.browserContext() === context && t.url() === 'about:blank', { timeout: eventTimeout });
  return target.page();
}

// A script's key batches: the keys between two waits arrive together, as in replay.
export function batches(script) {
  const names = { enter: 'Enter', space: ' ', esc: 'Escape', tab: 'Tab', backspace: 'Backspace' };
  const result = [];
  let batch = [];
  for (const raw of script.split('\n')) {
    const line = raw.replace(/^\s+/, '');
    if (line.startsWith('type ')) for (const c of line.slice(5)) batch.push(c);
    else if (line.startsWith('key ')) for (const k of line.slice(4).split(/\s+/)) batch.push(names[k]);
    else if (line.startsWith('wait') && batch.length) {
      result.push(batch);
      batch = [];
    }
  }
  if (batch.length) result.push(batch);
  return result;
}

// Types `keys` in one go (each a KeyboardEvent.key, or {key, code}) (the program finds them typed ahead) and waits until the program waits
// for the player again.
export async function typeAndWait(page, keys) {
  const before = await page.evaluate((k) => {
    const waits = cga.waits();
    for (const key of k) {
      const press = typeof key === 'string' ? { key } : key;
      document.dispatchEvent(new KeyboardEvent('keydown', { ...press, bubbles: true, cancelable: true }));
    }
    return waits;
  }, keys);
  await page.waitForFunction((n) => cga.state() !== 'running' && (cga.waits() > n || cga.state() === 'ended'),
                             { timeout: eventTimeout, polling: 20 }, before);
}

// Does `act` (a tap, a character typed) and waits until the program waits for the player again.
export async function actAndWait(page, act) {
  const before = await page.evaluate(() => cga.waits());
  await act();
  await page.waitForFunction((n) => cga.state() !== 'running' && (cga.waits() > n || cga.state() === 'ended'),
                             { timeout: eventTimeout, polling: 20 }, before);
}

// The on-screen key labelled `label`.
export async function padKey(page, label) {
  const keys = await page.$$('#pad button');
  for (const key of keys) {
    if ((await key.evaluate((e) => e.textContent)) === label) return key;
  }
  throw new Error(`no on-screen key ${label}`);
}

// The picture as {width, height, rgba}, read through the test hook.
export async function pageFrame(page) {
  const f = await page.evaluate(() => {
    const frame = cga.frame();
    let text = '';
    for (let i = 0; i < frame.data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, frame.data.subarray(i, i + 0x8000));
    }
    return { width: frame.width, height: frame.height, data: btoa(text) };
  });
  return { width: f.width, height: f.height, rgba: Buffer.from(f.data, 'base64') };
}

// A PNG of 8-bit RGB (replay's) or RGBA (a screenshot) as RGBA.
export function readPng(path) {
  const png = Buffer.isBuffer(path) ? path : readFileSync(path);
  let pos = 8, width = 0, height = 0, channels = 3;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos);
    const type = png.toString('latin1', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${path}: not 8-bit RGB or RGBA`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rgb[y * stride + x - channels] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rgb[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rgb[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgb.copy(rgba, i * 4, i * channels, i * channels + 3);
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

// Runs replay on `script`; returns its output folder, status and standard error.
export function replay(game, script, gameDir) {
  const dir = scratch();
  const scriptPath = join(dir, 'script.txt');
  writeFileSync(scriptPath, script);
  const out = join(dir, 'out');
  const args = [game, scriptPath, out, ...(gameDir ? ['--dir', gameDir] : [])];
  const run = spawnSync(replayBinary, args, { encoding: 'utf8' });
  if (run.error) throw run.error;
  return { out, status: run.status, stderr: run.stderr };
}

// A folder with copies of the hole files.
export function holeFolder(numbers = Array.from({ length: 36 }, (_, i) => i + 1)) {
  const dir = scratch();
  for (const n of numbers) cpSync(join(dataDir, `HOLE${n}.DAT`), join(dir, `HOLE${n}.DAT`));
  return dir;
}

export function saveScreenshot(page, name) {
  mkdirSync(outDir, { recursive: true });
  return page.screenshot({ path: join(outDir, name) });
}

export { execFileSync };

// Past the title and the instructions to the bike standing at the top of the track, which it
// does until the throttle opens.
export async function startRiding(page) {
  // Both pages poll the keyboard: the instructions are there when the picture changes.
  const picture = () => {
    const data = cga.frame().data;
    let hash = 0;
    for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
    return hash;
  };
  const title = await page.evaluate(`(${picture})()`);
  await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ' })));
  await page.waitForFunction(`(${picture})() !== ${title}`, { timeout: eventTimeout });
  await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ' })));
  await page.waitForFunction(() => cga.tones().length > 4, { timeout: eventTimeout });
}

// Each batch of keys, then a wait far longer than anything the game does in between, so that
// the desktop, too, has the game waiting for the player when the next keys come.
export function scriptOf(steps, snaps) {
  return steps.map((keys, i) => `${keys}\nwait 60000\n${snaps ? `snap step${i}\n` : ''}`).join('');
}

// Fails naming up to five dots where `got` and `want` ({width, height, rgba}) differ.
export function assertSamePicture(got, want, what) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: size`);
  const differing = [];
  for (let i = 0; i < want.rgba.length && differing.length < 5; i += 4) {
    if (got.rgba.readUInt32BE(i) !== want.rgba.readUInt32BE(i)) differing.push((i / 4) % want.width + ',' + Math.floor(i / 4 / want.width));
  }
  assert.deepEqual(differing, [], `${what}: pixels differ at x,y ${differing.join(' ')}`);
}
