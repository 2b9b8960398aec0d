// The pages' figures for ./bench, as "name value" lines: page load to the first picture from a
// local server, the script and WebAssembly of each game, what minigolf's first visit sends over
// the wire and how long it takes on a slow mobile line, and the browser's CPU at the title
// pages and a prompt beside a blank page's.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { eventTimeout, launch, root, siteDir, start } from './support.mjs';

const { server, browser } = await start();

// The site as ./play web serves it: each file's compressed copy with its Content-Encoding.
const python = spawn('python3', [join(root, 'web/serve.py'), siteDir, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
const playWeb = await new Promise((resolve) => python.stdout.once('data', (line) => resolve(/http:\S+\//.exec(String(line))[0])));

// A first visit to `url` in a fresh profile, on `line` (DevTools' network conditions) if given:
// when the loading picture and the game's first picture were shown (ms after the navigation
// began), and the bytes and requests on the wire until the game's picture.
async function firstVisit(url, line = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  if (line) await cdp.send('Network.emulateNetworkConditions', { offline: false, ...line });
  let bytes = 0, requests = 0;
  cdp.on('Network.requestWillBeSent', () => requests++);
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: 120000, polling: 'raf' });
  const times = await page.evaluate(() => {
    const cover = performance.getEntriesByName('first-contentful-paint')[0];
    return { cover: cover ? cover.startTime : NaN, game: performance.now() };
  });
  const wire = { bytes, requests };
  await context.close();
  return { ...times, ...wire };
}
const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];

// Chromium DevTools' "Fast 3G" profile.
const fast3g = { latency: 150 * 3.75, downloadThroughput: 1.6 * 1024 * 1024 / 8 * 0.9,
                 uploadThroughput: 750 * 1024 / 8 * 0.9 };
const slow = [];
for (let i = 0; i < 3; i++) slow.push(await firstVisit(playWeb + 'minigolf.html', fast3g));
console.log(`web_fast3g_cover_ms ${median(slow.map((v) => v.cover)).toFixed(0)}`);
console.log(`web_fast3g_first_picture_ms ${median(slow.map((v) => v.game)).toFixed(0)}`);
const local = [];
for (let i = 0; i < 5; i++) local.push(await firstVisit(playWeb + 'minigolf.html'));
console.log(`web_compressed_first_picture_ms ${median(local.map((v) => v.game)).toFixed(1)}`);
console.log(`web_minigolf_wire_kb ${(local[0].bytes / 1024).toFixed(1)}`);
console.log(`web_minigolf_requests ${local[0].requests}`);
const runs = 5;
const loads = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const t0 = performance.now();
  await page.goto(server.url + 'minigolf.html');
  await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout, polling: 'raf' });
  loads.push(performance.now() - t0);
  await context.close();
}
loads.sort((a, b) => a - b);
console.log(`web_first_picture_ms ${loads[runs >> 1].toFixed(1)}`);
console.log(`web_first_picture_worst_ms ${loads[runs - 1].toFixed(1)}`);

for (const game of ['minigolf', 'busjump']) {
  const bytes = ['js', 'wasm'].reduce((sum, ext) => sum + statSync(join(siteDir, `${game}.${ext}`)).size, 0);
  console.log(`web_${game}_mb ${(bytes / 1e6).toFixed(3)}`);
}

// The CPU of all the browser's processes (the browser, the GPU process, the tab's renderer,
// its helpers) over 10 s with one page open, from /proc: a blank page and two pages that only
// change a picture, then the pages at the screens where a player's tab sits. Each runs in a
// browser of its own, so that no other page's processes count; the blank and drawing pages'
// figures are the floors the others are set against.
const clockTicks = 100;  // USER_HZ: /proc/PID/stat counts processor time in these
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), { ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process ended while the list was read.
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)?.ppid ?? 0) if (p === root) return true;
    return false;
  };
  let cpu = 0;
  for (const [pid, info] of parents) if (inTree(pid)) cpu += info.cpu;
  return cpu / clockTicks;
}

async function pageCpu(name, url, reach) {
  const own = await launch();
  const page = await (await own.createBrowserContext()).newPage();
  await page.setViewport({ width: 960, height: 760 });
  await page.goto(url);
  if (reach) await reach(page);
  // Settled: a game page has shown its picture and its site worker (registered once the game
  // runs) has finished installing, so neither start-up is counted.
  await page.waitForFunction(async () => {
    if (!window.cga) return true;
    if (cga.draws().count === 0) return false;
    const worker = navigator.serviceWorker && (await navigator.serviceWorker.getRegistration());
    return !worker || worker.active !== null;
  }, { polling: 100, timeout: 60000 });
  // Chromium goes on starting up for a second or two after the page is shown (its GPU process,
  // its own background checks): a blank page measured then costs 20-30 % of a core instead of
  // under 1 %. Settled is when two seconds in a row cost the same, within a tenth or 0.3 % of a core.
  const pid = own.process().pid;
  const rate = async () => {
    const [c0, t0] = [processTree(pid), performance.now()];
    await new Promise((resolve) => setTimeout(resolve, 1000));  // one second's cost: a measuring window
    return (100 * (processTree(pid) - c0)) / ((performance.now() - t0) / 1000);
  };
  const settleBy = performance.now() + 60000;
  for (let last = await rate(), now = await rate(); Math.abs(now - last) > Math.max(0.3, last / 10); last = now, now = await rate()) {
    if (performance.now() > settleBy) throw new Error(`${name}: the browser did not settle`);
  }
  const counts = () => page.evaluate(() => (window.cga ? { draws: cga.draws().count, wakes: cga.wakes() } : { draws: 0, wakes: 0 }));
  const seconds = 10;
  const [c0, n0, t0] = [processTree(pid), await counts(), performance.now()];
  // The measuring window itself: what the page costs over ten seconds of doing what it does.
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const [c1, n1, t1] = [processTree(pid), await counts(), performance.now()];
  const wall = (t1 - t0) / 1000;
  console.log(`web_${name}_cpu ${(100 * (c1 - c0) / wall).toFixed(2)}`);
  if (reach) {
    console.log(`web_${name}_draws ${((n1.draws - n0.draws) / wall).toFixed(1)}`);
    console.log(`web_${name}_wakes ${((n1.wakes - n0.wakes) / wall).toFixed(1)}`);
  }
  await own.close();
}

// The browser's own cost of showing a changed picture, the floor under a game page that shows
// one as often: a 320 x 200 canvas enlarged to the page, in which a strip of 8 rows changes at
// every display frame (the title's rolling ball) or 3.75 times a second (a cursor's blink),
// with nothing else on the page.
const drawingPage = (every) => 'data:text/html,' + encodeURIComponent(`<!doctype html>
<body style="margin:0;background:#000"><canvas width="320" height="200" style="width:896px;height:672px"></canvas>
<script>
const context = document.querySelector('canvas').getContext('2d');
const strip = new Uint8ClampedArray(320 * 8 * 4).fill(255);
let n = 0;
const draw = () => context.putImageData(new ImageData(strip, 320, 8), 0, 96 + (n++ % 2));
${every === 'frame' ? 'const frame = () => { draw(); requestAnimationFrame(frame); }; requestAnimationFrame(frame);'
                    : `setInterval(draw, ${every});`}
</script>`);

const shown = (page) => page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout });
await pageCpu('blank', 'about:blank', null);
await pageCpu('frame_floor', drawingPage('frame'), null);
await pageCpu('blink_floor', drawingPage(1000 / 3.75), null);
await pageCpu('golf_title', server.url + 'minigolf.html', shown);
await pageCpu('bus_title', server.url + 'busjump.html', shown);
// minigolf waiting at "Do you want sound(Y/N)?", its cursor blinking.
await pageCpu('prompt', server.url + 'minigolf.html', async (page) => {
  await shown(page);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => cga.waits() >= 1, { timeout: eventTimeout });
});
await browser.close();
await server.close();
python.kill();
