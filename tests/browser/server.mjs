// A static file server for the site on 127.0.0.1, as any web server would serve it. A path
// under /alt/NAME/ is the site again with its holes/ folder taken from a folder registered with
// `overlay(NAME, folder)`, so that a test can give the golf page a course of its own, and with
// site files replaced: `overlay(NAME, null, {'minigolf.wasm': null})` has none (404),
// `{'busjump.wasm': {body, type}}` other bytes or another content type.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.DAT': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};

export async function serve(siteDir, port = 0) {
  const overlays = new Map();
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let root = siteDir;
    const alt = /^\/alt\/([^/]+)(\/.*)$/.exec(path);
    if (alt && overlays.has(alt[1])) {
      const { holes, files } = overlays.get(alt[1]);
      path = alt[2];
      const name = path.slice(1);
      if (Object.hasOwn(files, name)) {
        const file = files[name];
        if (!file) response.writeHead(404).end('not found');
        else response.writeHead(200, { 'Content-Type': file.type || types[extname(name)] || 'application/octet-stream' }).end(file.body);
        return;
      }
      if (holes && path.startsWith('/holes/')) {
        root = holes;
        path = path.slice('/holes'.length);
      }
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(normalize(root))) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end('not found');
    }
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    overlay: (name, holes, files = {}) => overlays.set(name, { holes, files }),
    // Stops at once, as a server that goes away does: the browser's open connections too.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}
