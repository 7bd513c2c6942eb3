#!/usr/bin/env node
// word-weights.js: turns a word list and a table of corpus word counts into
// the "word<TAB>weight" list that `velk-build lexicon --weights` reads.
//
//   node word-weights.js --words LIST --counts index.json [--settings FILE]
//                        [--output FILE] [--NAME VALUE ...]
//
// index.json is an array of {"word", "count"} objects. A word's count is its
// own, else (for a word in another case than the corpus's) the count of its
// lower-case or title-case form times `case-factor`, else (for a possessive
// "X's") the count of X times `possessive-factor`; a word with none of these
// gets the pseudo-count `missing-count`. Its weight is
// scale * -ln(count / total), the total being the sum of the corpus counts.
//
// Settings are name=value lines ("#" starts a comment) read from --settings,
// and may be overridden one by one on the command line.
'use strict';
const fs = require('fs');

const settings = {
  'scale': 1.0,
  'missing-count': 0.5,
  'case-factor': 0.1,
  'possessive-factor': 0.05,
};

function fail(message) {
  process.stderr.write(`word-weights: ${message}\n`);
  process.exit(2);
}

function setSetting(name, value, where) {
  if (!(name in settings)) fail(`${where}unknown setting '${name}'`);
  const number = Number(value);
  if (value === '' || !Number.isFinite(number) || number < 0)
    fail(`${where}${name} must be a non-negative number`);
  settings[name] = number;
}

function readSettings(path) {
  const lines = fs.readFileSync(path, 'utf8').split('\n');
  lines.forEach((raw, i) => {
    const line = raw.replace(/#.*/, '').trim();
    if (line === '') return;
    const eq = line.indexOf('=');
    if (eq < 0) fail(`${path}:${i + 1}: expected name=value`);
    setSetting(line.slice(0, eq).trim(), line.slice(eq + 1).trim(),
               `${path}:${i + 1}: `);
  });
}

const args = process.argv.slice(2);
let wordsPath = null, countsPath = null, outputPath = null;
const overrides = [];
for (let i = 0; i < args.length; i += 2) {
  const flag = args[i], value = args[i + 1];
  if (value === undefined) fail(`${flag} needs a value`);
  if (flag === '--words') wordsPath = value;
  else if (flag === '--counts') countsPath = value;
  else if (flag === '--settings') readSettings(value);
  else if (flag === '--output') outputPath = value;
  else if (flag.startsWith('--')) overrides.push([flag.slice(2), value]);
  else fail(`unexpected argument '${flag}'`);
}
for (const [name, value] of overrides) setSetting(name, value, '');
if (!wordsPath || !countsPath) fail('usage: --words LIST --counts index.json');

const table = JSON.parse(fs.readFileSync(countsPath, 'utf8'));
if (!Array.isArray(table)) fail(`${countsPath}: not an array`);
const counts = new Map();
let total = 0;
for (const entry of table) {
  if (typeof entry.word !== 'string' || !(entry.count >= 0))
    fail(`${countsPath}: entry without a word and a count`);
  counts.set(entry.word, (counts.get(entry.word) || 0) + entry.count);
  total += entry.count;
}
if (!(total > 0)) fail(`${countsPath}: no counts`);

function titleCase(w) {
  return w.charAt(0).toUpperCase() + w.slice(1).toLowerCase();
}

function caseVariantCount(w) {
  let best = 0;
  for (const v of [w.toLowerCase(), titleCase(w)])
    if (v !== w && counts.has(v)) best = Math.max(best, counts.get(v));
  return best * settings['case-factor'];
}

function countOf(w) {
  if (counts.has(w)) return counts.get(w);
  const variant = caseVariantCount(w);
  if (variant > 0) return variant;
  if (w.endsWith("'s") && w.length > 2) {
    const base = w.slice(0, -2);
    const c = counts.has(base) ? counts.get(base) : caseVariantCount(base);
    if (c > 0) return c * settings['possessive-factor'];
  }
  return 0;
}

const seen = new Set();
const out = [];
for (const raw of fs.readFileSync(wordsPath, 'utf8').split('\n')) {
  const w = raw.replace(/\r$/, '');
  if (w === '' || seen.has(w)) continue;
  seen.add(w);
  const c = Math.max(countOf(w), settings['missing-count']);
  const weight = settings['scale'] * -Math.log(c / total);
  out.push(`${w}\t${weight.toFixed(4)}`);
}
const text = out.join('\n') + '\n';
if (outputPath) fs.writeFileSync(outputPath, text);
else process.stdout.write(text);
