// web/serve's server (serve.mjs) on a small folder of its own: the packed
// forms and their headers, revalidation, paths outside the folder, and
// requests it cannot read, after which it goes on serving. Loopback only.
//
//   node serve_test.mjs --root SRC
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';

import { options, runCases, scratchDir } from './support.mjs';

const { root } = options();
const folder = scratchDir();
copyFileSync(join(root, 'web', 'page', 'serve.mjs'), join(folder, 'serve.mjs'));
const script = Buffer.from('export const kivora = "三味線";\n'.repeat(50));
writeFileSync(join(folder, 'page.mjs'), script);
writeFileSync(join(folder, 'page.mjs.br'), brotliCompressSync(script));
writeFileSync(join(folder, 'page.mjs.gz'), gzipSync(script));
writeFileSync(join(folder, 'index.html'), '<!doctype html><title>Kivora</title>\n');
writeFileSync(join(folder, 'font.woff2'), Buffer.from([0x77, 0x4f, 0x46, 0x32]));

const { serve } = await import(pathToFileURL(join(folder, 'serve.mjs')));
const server = await serve(0);
const { port } = server.address();

// One request as raw bytes (so that malformed ones reach the server as
// sent); the answer's status, headers and body. Times out rather than hangs.
function request(target, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => socket.destroy(new Error(`no answer to ${method} ${target.slice(0, 40)}`)), 10000);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    socket.on('close', () => {
      clearTimeout(timer);
      const raw = Buffer.concat(chunks);
      const end = raw.indexOf('\r\n\r\n');
      if (end < 0) {
        reject(new Error(`no answer to ${method} ${target.slice(0, 40)}`));
        return;
      }
      const [statusLine, ...lines] = raw.subarray(0, end).toString('latin1').split('\r\n');
      const fields = Object.fromEntries(lines.map((l) => [l.slice(0, l.indexOf(':')).toLowerCase(), l.slice(l.indexOf(':') + 1).trim()]));
      resolve({ status: Number(statusLine.split(' ')[1]), headers: fields, body: raw.subarray(end + 4) });
    });
    const lines = [`${method} ${target} HTTP/1.1`, 'Host: 127.0.0.1', 'Connection: close',
      ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`)];
    socket.write(`${lines.join('\r\n')}\r\n\r\n`, 'latin1');
  });
}

async function stillServing() {
  const answer = await request('/index.html');
  assert.equal(answer.status, 200);
  assert.match(answer.body.toString(), /<title>Kivora<\/title>/);
}

const cases = [
  ['the packed form the browser takes, with its type, encoding and tag', async () => {
    const forms = [
      { accept: 'gzip, deflate, br', encoding: 'br', body: brotliCompressSync(script) },
      { accept: 'gzip', encoding: 'gzip', body: gzipSync(script) },
      { accept: 'br;q=0, gzip;q=0.5', encoding: 'gzip', body: gzipSync(script) },
      { accept: undefined, encoding: undefined, body: script },
      { accept: 'identity', encoding: undefined, body: script },
    ];
    const tags = new Set();
    for (const { accept, encoding, body } of forms) {
      const answer = await request('/page.mjs', accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(answer.status, 200, accept);
      assert.equal(answer.headers['content-type'], 'text/javascript; charset=utf-8', accept);
      assert.equal(answer.headers['content-encoding'], encoding, accept);
      assert.equal(answer.headers.vary, 'Accept-Encoding', accept);
      assert.equal(answer.headers['cache-control'], 'no-cache', accept);
      assert.equal(Number(answer.headers['content-length']), answer.body.length, accept);
      assert.ok(answer.body.equals(body), accept);
      assert.match(answer.headers.etag, /^"[^"]+"$/, accept);
      tags.add(`${encoding}:${answer.headers.etag}`);
    }
    // One tag per form: a cache never takes the gzip bytes for the brotli ones.
    assert.equal(new Set([...tags].map((t) => t.split(':')[1])).size, 3);
  }],
  ['types of the files the page loads', async () => {
    for (const [path, type] of [['/', 'text/html; charset=utf-8'], ['/font.woff2', 'font/woff2']]) {
      const answer = await request(path, { 'Accept-Encoding': 'br, gzip' });
      assert.equal(answer.status, 200, path);
      assert.equal(answer.headers['content-type'], type, path);
      assert.equal(answer.headers['content-encoding'], undefined, path);
    }
  }],
  ['a revalidation with the tag is answered 304 without a body', async () => {
    const first = await request('/page.mjs', { 'Accept-Encoding': 'br' });
    const again = await request('/page.mjs', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    assert.equal(again.headers.etag, first.headers.etag);
    const otherForm = await request('/page.mjs', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
    assert.equal(otherForm.status, 200);
  }],
  ['HEAD gives the headers alone', async () => {
    const answer = await request('/page.mjs', { 'Accept-Encoding': 'br' }, 'HEAD');
    assert.equal(answer.status, 200);
    assert.equal(Number(answer.headers['content-length']), brotliCompressSync(script).length);
    assert.equal(answer.body.length, 0);
  }],
  ['names outside the folder, packed forms by name and other methods are refused', async () => {
    for (const [target, status, method] of [
      ['/..%2f..%2fetc%2fpasswd', 403], ['/a/..%2F..%2F..%2Fetc%2Fpasswd', 403], ['/page.mjs.br', 404], ['/page.mjs.gz', 404],
      ['/missing.mjs', 404], ['/page.mjs', 405, 'POST'], ['/page.mjs', 405, 'DELETE'],
    ]) {
      assert.equal((await request(target, {}, method)).status, status, `${method ?? 'GET'} ${target}`);
    }
    await stillServing();
  }],
  ['a path it cannot read is answered 400, and the server goes on', async () => {
    for (const target of ['/%', '/%E6%9C', '/a%zz', '/%00', '/%C0%AF', '/%ED%A0%80']) {
      assert.equal((await request(target)).status, 400, target);
      await stillServing();
    }
  }],
  ['a path of 100 KB is refused and the server goes on', async () => {
    assert.equal((await request(`/${'a'.repeat(100 * 1024)}`)).status, 431);
    assert.equal((await request('/%', { 'X-Filler': 'b'.repeat(100 * 1024) })).status, 431);
    await stillServing();
  }],
  ['a request line it cannot parse is answered 400', async () => {
    const answer = await new Promise((resolve, reject) => {
      const socket = connect(port, '127.0.0.1');
      let text = '';
      const timer = setTimeout(() => socket.destroy(new Error('no answer')), 10000);
      socket.on('data', (chunk) => { text += chunk.toString('latin1'); });
      socket.on('error', reject);
      socket.on('close', () => {
        clearTimeout(timer);
        resolve(text);
      });
      socket.write('GET /\x01 HTTP/1.1\r\nHost: x\r\n\r\n', 'latin1');
    });
    assert.match(answer, /^HTTP\/1\.1 400 /);
    await stillServing();
  }],
  ['1000 requests, good and bad mixed, 50 at a time: each answered as it should be', async () => {
    const targets = Array.from({ length: 1000 }, (_, k) => [['/page.mjs', 200], ['/%', 400], ['/%E6%9C', 400], ['/', 200]][k % 4]);
    let next = 0;
    const worker = async () => {
      while (next < targets.length) {
        const [target, status] = targets[next++];
        assert.equal((await request(target, { 'Accept-Encoding': 'br' })).status, status, target);
      }
    };
    await Promise.all(Array.from({ length: 50 }, worker));
    await stillServing();
  }],
];

const failed = await runCases(cases);
server.close();
process.exit(failed ? 1 : 0);
