// The pages' figures for ./bench, as "name value" lines: page load to the first picture from a
// local server, the script and WebAssembly of each game, and the tab's CPU at a prompt.
import { statSync } from 'node:fs';
import { join } from 'node:path';

import { eventTimeout, siteDir, start } from './support.mjs';

const { server, browser } = await start();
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

// minigolf waiting at "Do you want sound(Y/N)?": the renderer processes' CPU time over 10 s.
const context = await browser.createBrowserContext();
const page = await context.newPage();
await page.goto(server.url + 'minigolf.html');
await page.waitForFunction(() => window.cga && cga.frame().width > 0, { timeout: eventTimeout });
await page.keyboard.press('Space');
await page.waitForFunction(() => cga.waits() >= 1, { timeout: eventTimeout });
const cdp = await browser.target().createCDPSession();
const rendererCpu = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
  .filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
const seconds = 10;
const c0 = await rendererCpu();
const t0 = performance.now();
await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
const c1 = await rendererCpu();
const wall = (performance.now() - t0) / 1000;
console.log(`web_prompt_cpu ${(100 * (c1 - c0) / wall).toFixed(2)}`);
await browser.close();
await server.close();
