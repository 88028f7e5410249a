// A small static file server for the browser edition's folder, on
// localhost only. Prints the page's address. Sends a file's brotli or gzip
// form (FILE.br, FILE.gz, made by web/build) when the browser takes it,
// with an ETag so that a revalidation costs one empty answer. A request it
// cannot read gets 400 and the server goes on.
//
//   node serve.mjs [PORT]     (0 or none: any free port)
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));
const rootPrefix = root.endsWith(sep) ? root : root + sep;
const types = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
  '.wav': 'audio/wav',
};
// Best first; the packed forms are never asked for by name.
const encodings = [['br', '.br'], ['gzip', '.gz']];

function accepted(header) {
  const taken = new Set();
  for (const part of (header ?? '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (!q || Number(q.slice(2)) > 0) taken.add(name);
  }
  return taken;
}

function plain(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }).end(text);
}

// The folder's file a request names, or null when it names none.
function fileOf(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return undefined;
  }
  if (path.includes('\0')) return undefined;
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  return file.startsWith(rootPrefix) ? file : null;
}

async function answer(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.setHeader('Allow', 'GET, HEAD');
    plain(response, 405, 'method not allowed\n');
    return;
  }
  const file = fileOf(request.url);
  if (file === undefined) {
    plain(response, 400, 'bad request\n');
    return;
  }
  if (file === null || encodings.some(([, suffix]) => file.endsWith(suffix))) {
    plain(response, file === null ? 403 : 404, file === null ? 'forbidden\n' : 'not found\n');
    return;
  }
  const taken = accepted(request.headers['accept-encoding']);
  let body;
  let encoding;
  for (const [name, suffix] of encodings) {
    if (!taken.has(name)) continue;
    try {
      body = await readFile(file + suffix);
      encoding = name;
      break;
    } catch {
      // Not packed this way: the next, or the file itself.
    }
  }
  try {
    body ??= await readFile(file);
  } catch {
    plain(response, 404, 'not found\n');
    return;
  }
  const tag = `"${createHash('sha256').update(body).digest('base64url').slice(0, 27)}${encoding ? `-${encoding}` : ''}"`;
  const headers = {
    'Content-Type': types[extname(file)] ?? 'application/octet-stream',
    // The names stay the same from one build to the next: always ask, the
    // ETag makes asking cheap.
    'Cache-Control': 'no-cache',
    ETag: tag,
    Vary: 'Accept-Encoding',
    'X-Content-Type-Options': 'nosniff',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  const matches = (request.headers['if-none-match'] ?? '').split(',').some((t) => t.trim().replace(/^W\//, '') === tag);
  if (matches) {
    response.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

export function serve(port = 0) {
  const server = createServer((request, response) => {
    answer(request, response).catch(() => {
      if (!response.headersSent) plain(response, 500, 'internal error\n');
      else response.destroy();
    });
  });
  // A request line or header the parser refuses (too long, malformed): an
  // answer where the socket can still take one, and the server goes on.
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.destroyed) {
      const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const server = await serve(Number(process.argv[2] ?? 0));
  console.log(`Kivora in the browser: http://127.0.0.1:${server.address().port}/`);
}
