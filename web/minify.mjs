// Minifies one of the npm package's modules with esbuild, putting back the
// comments inside its dynamic imports (`/* webpackIgnore: true */` and the
// like) that tell a game's bundler to leave a node-only import alone:
// esbuild drops them when it minifies whitespace.
//
//   node web/minify.mjs ESBUILD IN OUT
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';

const [esbuild, input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: node web/minify.mjs ESBUILD IN OUT');
  process.exit(2);
}

const kImport = /\bimport\(((?:\s*\/\*[^*]*\*\/)*)/g;
// Whole-line comments may show an import as an example; esbuild drops them.
const code = readFileSync(input, 'utf8').replace(/^\s*\/\/.*$/gm, '');
const marks = [...code.matchAll(kImport)].map((m) => m[1].trim());

const done = spawnSync(esbuild, [input, '--minify', '--format=esm', '--log-level=warning'], { encoding: 'utf8' });
if (done.status !== 0) {
  console.error(`web/minify.mjs: esbuild failed on ${input}:\n${done.stderr}`);
  process.exit(1);
}
let k = 0;
const minified = done.stdout.replace(kImport, (whole) => {
  const mark = marks[k++];
  return mark ? `import(${mark} ` : whole;
});
if (k !== marks.length) {
  console.error(`web/minify.mjs: ${input} has ${marks.length} dynamic imports, esbuild's output ${k}`);
  process.exit(1);
}
writeFileSync(output, minified);
