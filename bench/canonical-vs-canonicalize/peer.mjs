// The yardstick's side of the canonical-JSON run: JSON.parse, then canonicalize.
//
//     node peer.mjs MODULE_DIR print FILE          prints FILE's canonical text
//     node peer.mjs MODULE_DIR time FILE ROUNDS    prints the median milliseconds
//                                                  of parse, canonical text and both
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [moduleDir, mode, file, roundsText] = process.argv.slice(2);
const pkg = JSON.parse(fs.readFileSync(path.join(moduleDir, 'package.json'), 'utf8'));
const entry = pathToFileURL(path.join(moduleDir, pkg.main || 'index.js')).href;
const imported = await import(entry);
const canonicalize = imported.default ?? imported;

const text = fs.readFileSync(file, 'utf8');
if (mode === 'print') {
  process.stdout.write(canonicalize(JSON.parse(text)));
} else {
  console.log(timed(Math.max(1, parseInt(roundsText || '200', 10))));
}

function timed(rounds) {
  const ms = (from) => Number(process.hrtime.bigint() - from) / 1e6;
  const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const parse = [], canonical = [], both = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = process.hrtime.bigint();
    const value = JSON.parse(text);
    const p = ms(t0);
    const t1 = process.hrtime.bigint();
    const out = canonicalize(value);
    const c = ms(t1);
    if (out.length === 0) throw new Error('empty canonical text');
    parse.push(p); canonical.push(c); both.push(p + c);
  }
  return `${median(parse).toFixed(4)} ${median(canonical).toFixed(4)} ${median(both).toFixed(4)}`;
}
