#!/usr/bin/env node
// british-pairs.js: the British English test set made from misspelling
// pairs of American and British English, for tuning and measuring the
// en-GB speller.
//
//   node british-pairs.js --pairs FILE --british LIST --american LIST
//                         [--output FILE]
//
// Each "misspelling<TAB>correction[,correction...]" pair is kept with its
// corrections in British spelling: a correction that the British list holds,
// or that the American list does not (a name neither lists), stays; one
// that only the American list holds is replaced by its British form when a
// spelling rule gives a word of the British list ("color" -> "colour",
// "organization" -> "organisation", "center" -> "centre", "traveled" ->
// "travelled", "analyze" -> "analyse"); a correction with no British form
// is dropped, and so is a pair left without corrections. The misspellings stay as they
// are: "organistion" is as much a misspelling of "organisation".
'use strict';
const fs = require('fs');

function fail(message) {
  process.stderr.write(`british-pairs: ${message}\n`);
  process.exit(2);
}

const args = process.argv.slice(2);
const paths = {};
for (let i = 0; i < args.length; i += 2) {
  if (args[i + 1] === undefined) fail(`${args[i]} needs a value`);
  const name = args[i].replace(/^--/, '');
  if (!['pairs', 'british', 'american', 'output'].includes(name))
    fail(`unexpected argument '${args[i]}'`);
  paths[name] = args[i + 1];
}
for (const name of ['pairs', 'british', 'american'])
  if (!paths[name]) fail(`--${name} is needed`);

const readList = (file) =>
    new Set(fs.readFileSync(file, 'utf8').split('\n').map((l) => l.replace(/\r$/, '')));
const british = readList(paths.british);
const american = readList(paths.american);

// Spelling rules from American to British: a pattern (the part to replace,
// with what must follow it as a lookahead) and the replacement of a match.
// Every match of every rule is tried on its own.
const rules = [
  [/or(?=(s|'s|ed|ing|ful|fully|less|ite|ites|able|ably)?$)/, () => 'our'],
  [/iz(?=(e|es|ed|ing|ation|ations|er|ers|able)$)/, () => 'is'],
  [/yz(?=(e|es|ed|ing|er|ers)$)/, () => 'ys'],
  [/er(?=(s|'s)?$)/, () => 're'],
  [/([aeiou])l(?=(ed|ing|er|ers|or|ors)$)/, (m) => m[1] + 'll'],
  [/fil(?=(l)?$)/, () => 'fil'],
  [/og(?=(s)?$)/, () => 'ogue'],
  [/ense(?=(s)?$)/, () => 'ence'],
  [/e(?=(dema|sophag|stroge|tiolog))/, () => 'oe'],
  [/e(?=(mia|nemia|sthetic|ncyclop|pediatric|ology|ologist))/, () => 'ae'],
];

// The British forms of one American word, by applying one rule once.
function* oneRuleForms(lower) {
  for (const [pattern, replace] of rules) {
    const global = new RegExp(pattern.source, 'g');
    let m;
    while ((m = global.exec(lower)) !== null) {
      yield lower.slice(0, m.index) + replace(m) +
            lower.slice(m.index + m[0].length);
      if (m[0].length === 0) global.lastIndex++;
    }
  }
}

function britishForm(word) {
  if (british.has(word) || !american.has(word)) return word;
  const lower = word.toLowerCase();
  const recase = (form) => (word[0] === lower[0] ? form : word[0] + form.slice(1));
  const isBritish = (form) => british.has(form);
  // "characterized": one rule; "fulfill" -> "fulfil", "formalize" ->
  // "formalise": some words need two.
  for (const one of oneRuleForms(lower)) {
    if (isBritish(recase(one))) return recase(one);
  }
  if (lower.endsWith('ll') && isBritish(recase(lower.slice(0, -1))))
    return recase(lower.slice(0, -1));
  return null;
}

const out = [];
const lines = fs.readFileSync(paths.pairs, 'utf8').split('\n');
lines.forEach((raw, i) => {
  const line = raw.replace(/\r$/, '');
  if (line === '' || line.startsWith('#')) return;
  const tab = line.indexOf('\t');
  if (tab <= 0) fail(`${paths.pairs}:${i + 1}: expected misspelling<TAB>corrections`);
  const misspelling = line.slice(0, tab);
  const corrections = [];
  for (const c of line.slice(tab + 1).split(',').map((c) => c.trim())) {
    // Corrections of several words are kept when every word is British.
    const words = c.split(/([ -])/);
    const mapped = words.map((w, k) => (k % 2 ? w : britishForm(w)));
    if (mapped.some((w) => w === null)) continue;
    const joined = mapped.join('');
    if (!corrections.includes(joined)) corrections.push(joined);
  }
  if (corrections.length > 0 && !corrections.includes(misspelling))
    out.push(`${misspelling}\t${corrections.join(',')}`);
});
const text = out.join('\n') + '\n';
if (paths.output) fs.writeFileSync(paths.output, text);
else process.stdout.write(text);
