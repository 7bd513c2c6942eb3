#!/usr/bin/env node
// word-weights.js: turns a word list and a table of corpus word counts into
// the "word<TAB>weight" list that `velk-build lexicon --weights` reads, and,
// given the SCOWL lists that the word list was made from, chooses which of
// its words go in by rules.
//
//   node word-weights.js --words LIST --counts index.json [--scowl DIR]
//                        [--settings FILE] [--output FILE] [--report FILE]
//                        [--NAME VALUE ...]
//
// Weights. index.json is an array of {"word", "count"} objects. A word's
// count is its own, else (for a word in another case than the corpus's) the
// count of its lower-case or title-case form times `case-factor`, else (for
// a possessive "X's") the count of X times `possessive-factor`, else (for a
// word with apostrophes, "didn't", which the corpus counts in pieces) the
// count of its rarest piece times `contraction-factor`; a word with none of
// these gets a pseudo-count: `missing-count`, or with SCOWL tiers
// `missing-count-SIZE` for a word whose tier is SIZE or more (the largest
// such SIZE that is set), since a word that only the larger lists hold is
// less likely to be meant. Its weight is scale * -ln(count / total), the
// total being the sum of the corpus counts.
//
// Rules, with --scowl (the directory of SCOWL's final lists, files named
// CATEGORY-KIND.SIZE such as american-words.70 or variant_2-words.35):
// - A word's tier is the smallest SIZE of the `standard` and `variants`
//   categories that list it.
// - Variant rule: a word that SCOWL lists only under variant categories not
//   named in `variants` (spellings it marks as less accepted, such as
//   "dependance" or "altho") is left out, unless a category of
//   `variant-dialects` lists it, i.e. another English spells it so as its
//   standard ("theatre", "grey" in American text). The capitalized forms
//   that SCOWL lists as variants ("World") stay: they are no spellings.
// - Shadow rule: a word of at least `shadow-min-length` letters whose tier
//   is SIZE or more, where `shadow-margin-SIZE` is set (the largest such
//   SIZE), is left out when a word one edit away outweighs it: when the
//   other word's weight plus the edit's weight plus the margin is at most
//   its own weight. The edit weights are fixed kinds (`shadow-insertion`,
//   ..., with a `shadow-first-letter` surcharge and cheaper doubling and
//   undoubling), not trained ones, so that the rule does not depend on the
//   misspellings it is measured with. It removes the misspellings that the
//   large lists carry as words ("acquited", "ceratin", "cannister"): a
//   user who types one of them almost always means the common word beside
//   it, and a speller that accepts it never says so.
// - Accent rule (`fold-accents` = 1): a word with accents also goes in
//   without them ("café" -> "cafe"), weighted by its own count when the
//   corpus has one and else by the accented word's weight plus
//   `folded-extra`.
// - Capitals rule (`upper-mixed` = 1): a word in mixed case also goes in
//   in capitals ("iPhone" -> "IPHONE", "McDonald" -> "MCDONALD"), at its
//   weight plus `upper-extra`, as headings write it; the capitals of
//   lower-case and Title-case words need no entry, since the checker tries
//   those forms itself.
// Words of the list that SCOWL does not hold at all go in, untiered.
//
// Settings are name=value lines ("#" starts a comment) read from --settings,
// and may be overridden one by one on the command line. --report writes one
// line per word a rule left out or added: word, rule, and the rule's
// evidence.
'use strict';
const fs = require('fs');
const path = require('path');

const settings = {
  'scale': 1.0,
  'missing-count': 0.5,
  'case-factor': 0.1,
  'possessive-factor': 0.05,
  'contraction-factor': 0,
  'shadow-min-length': 4,
  'shadow-insertion': 3,
  'shadow-deletion': 3,
  'shadow-substitution': 3,
  'shadow-transposition': 2.5,
  'shadow-first-letter': 4,
  'shadow-doubling': 2,
  'shadow-undoubling': 2,
  'fold-accents': 0,
  'folded-extra': 1,
  'upper-mixed': 0,
  'upper-extra': 1,
};
// Settings that hold names rather than numbers.
const nameSettings = {
  'standard': ['english', 'american', 'special'],
  'variants': ['variant_1'],
  'variant-dialects': [],
};
// Settings by tier size: missing-count-SIZE, shadow-margin-SIZE.
const bySize = {'missing-count': new Map(), 'shadow-margin': new Map()};

function fail(message) {
  process.stderr.write(`word-weights: ${message}\n`);
  process.exit(2);
}

function setSetting(name, value, where) {
  if (name in nameSettings) {
    nameSettings[name] = value.split(/[\s,]+/).filter((v) => v !== '');
    return;
  }
  const sized = /^(missing-count|shadow-margin)-(\d+)$/.exec(name);
  if (!sized && !(name in settings)) fail(`${where}unknown setting '${name}'`);
  const number = Number(value);
  const negativeOk = sized && sized[1] === 'shadow-margin';
  if (value === '' || !Number.isFinite(number) || (number < 0 && !negativeOk))
    fail(`${where}${name} must be a ${negativeOk ? '' : 'non-negative '}number`);
  if (sized) bySize[sized[1]].set(Number(sized[2]), number);
  else settings[name] = number;
}

function readSettings(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.forEach((raw, i) => {
    const line = raw.replace(/#.*/, '').trim();
    if (line === '') return;
    const eq = line.indexOf('=');
    if (eq < 0) fail(`${file}:${i + 1}: expected name=value`);
    setSetting(line.slice(0, eq).trim(), line.slice(eq + 1).trim(),
               `${file}:${i + 1}: `);
  });
}

const args = process.argv.slice(2);
let wordsPath = null, countsPath = null, outputPath = null;
let scowlDir = null, reportPath = null;
const overrides = [];
for (let i = 0; i < args.length; i += 2) {
  const flag = args[i], value = args[i + 1];
  if (value === undefined) fail(`${flag} needs a value`);
  if (flag === '--words') wordsPath = value;
  else if (flag === '--counts') countsPath = value;
  else if (flag === '--settings') readSettings(value);
  else if (flag === '--output') outputPath = value;
  else if (flag === '--scowl') scowlDir = value;
  else if (flag === '--report') reportPath = value;
  else if (flag.startsWith('--')) overrides.push([flag.slice(2), value]);
  else fail(`unexpected argument '${flag}'`);
}
for (const [name, value] of overrides) setSetting(name, value, '');
if (!wordsPath || !countsPath) fail('usage: --words LIST --counts index.json');

// The value of a by-size setting for a word of tier `size`: that of the
// largest SIZE at most `size`, or undefined.
function sizedValue(name, size) {
  let best = -1, value;
  for (const [s, v] of bySize[name])
    if (s <= size && s > best) best = s, value = v;
  return value;
}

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
  // A corpus that splits words at apostrophes counts "didn" and "t" for
  // "didn't": the rarest piece stands for the word.
  const pieces = w.split("'").filter((p) => p !== '');
  if (pieces.length > 1) {
    let rarest = Infinity;
    for (const p of pieces)
      rarest = Math.min(rarest, counts.has(p) ? counts.get(p) : caseVariantCount(p));
    if (rarest > 0) return rarest * settings['contraction-factor'];
  }
  return 0;
}

// SCOWL: for every word, the smallest size of each category that lists it.
const NO_TIER = Infinity;
const scowl = new Map();  // word -> Map(category -> size)
if (scowlDir) {
  const pattern = /^(.+)-([a-z-]+)\.(\d+)$/;
  for (const name of fs.readdirSync(scowlDir)) {
    const m = pattern.exec(name);
    if (!m) continue;
    // A variant's capitalized form ("World" beside "world", from the
    // "upper" lists) is no spelling of its own: the checker's case folding
    // accepts it whatever the lexicon says, so it is kept apart from the
    // variant spellings.
    const upper = m[2] === 'upper' && /variant_\d$/.test(m[1]);
    const category = upper ? `${m[1]}-upper` : m[1], size = Number(m[3]);
    const text = fs.readFileSync(path.join(scowlDir, name), 'utf8');
    for (const raw of text.split('\n')) {
      const w = raw.replace(/\r$/, '');
      if (w === '') continue;
      let cats = scowl.get(w);
      if (!cats) scowl.set(w, cats = new Map());
      if (!(cats.get(category) <= size)) cats.set(category, size);
    }
  }
  if (scowl.size === 0) fail(`${scowlDir}: no SCOWL lists`);
}

// A listed word's tier, or null when the variant rule leaves it out.
function tierOf(w) {
  const cats = scowl.get(w);
  if (!cats) return NO_TIER;
  let tier = NO_TIER, dialect = false, otherVariant = NO_TIER;
  let capitalized = NO_TIER;
  for (const [category, size] of cats) {
    if (nameSettings.standard.includes(category) ||
        nameSettings.variants.includes(category)) {
      tier = Math.min(tier, size);
    } else if (/variant_\d$/.test(category)) {
      otherVariant = Math.min(otherVariant, size);
    } else if (/variant_\d-upper$/.test(category)) {
      capitalized = Math.min(capitalized, size);
    } else if (nameSettings['variant-dialects'].includes(category)) {
      dialect = true;
    }
  }
  if (tier !== NO_TIER) return tier;
  if (otherVariant !== NO_TIER) return dialect ? otherVariant : null;
  if (capitalized !== NO_TIER) return capitalized;
  // Only in another English's categories: the word list holds it all the
  // same.
  return NO_TIER;
}

function missingCount(tier) {
  const sized = tier === NO_TIER ? undefined : sizedValue('missing-count', tier);
  return sized === undefined ? settings['missing-count'] : sized;
}

function weightOf(count) {
  return settings['scale'] * -Math.log(count / total);
}

const report = [];
const words = new Map();  // word -> {weight, tier}
const seen = new Set();
for (const raw of fs.readFileSync(wordsPath, 'utf8').split('\n')) {
  const w = raw.replace(/\r$/, '');
  if (w === '' || seen.has(w)) continue;
  seen.add(w);
  const tier = scowlDir ? tierOf(w) : NO_TIER;
  if (tier === null) {
    report.push(`${w}\tvariant`);
    continue;
  }
  const c = Math.max(countOf(w), missingCount(tier));
  words.set(w, {weight: weightOf(c), tier});
}

// Shadow rule.
if (bySize['shadow-margin'].size > 0) {
  // Every one-edit neighbour is found through deletions: V is W with a
  // letter inserted when deleting that letter of V gives W, and V is W with
  // the letter at i replaced when both give the same word without it. So
  // the index maps each word with one letter deleted to the words and
  // positions it comes from.
  const s = settings;
  const list = [...words.keys()];
  const letters = list.map((w) => Array.from(w));
  const kMaxPosition = 256;  // positions are packed beside the word index
  const deletions = new Map();
  const withoutAt = (chars, i) =>
      chars.slice(0, i).join('') + chars.slice(i + 1).join('');
  letters.forEach((chars, index) => {
    const n = Math.min(chars.length, kMaxPosition);
    for (let i = 0; i < n; ++i) {
      const key = withoutAt(chars, i);
      const entry = deletions.get(key);
      if (entry) entry.push(index * kMaxPosition + i);
      else deletions.set(key, [index * kMaxPosition + i]);
    }
  });
  const dropped = [];
  for (const [w, entry] of words) {
    const margin =
        entry.tier === NO_TIER ? undefined : sizedValue('shadow-margin', entry.tier);
    if (margin === undefined) continue;
    const chars = Array.from(w);
    const n = chars.length;
    if (n < s['shadow-min-length'] || n >= kMaxPosition) continue;
    let best = Infinity, bestWord = null;
    const consider = (v, cost) => {
      if (v === w) return;
      const total = words.get(v).weight + cost;
      if (total < best) best = total, bestWord = v;
    };
    const first = (i) => (i === 0 ? s['shadow-first-letter'] : 0);
    // Insertions: W is V with the letter at `position` deleted.
    for (const packed of deletions.get(w) || []) {
      const v = list[Math.floor(packed / kMaxPosition)];
      const i = packed % kMaxPosition;
      const ch = letters[Math.floor(packed / kMaxPosition)][i];
      const doubled = chars[i - 1] === ch || chars[i] === ch;
      consider(v, (doubled ? Math.min(s['shadow-insertion'], s['shadow-doubling'])
                           : s['shadow-insertion']) + first(i));
    }
    for (let i = 0; i < n; ++i) {
      const without = withoutAt(chars, i);
      // Deletions: V is W without the letter at i.
      if (words.has(without)) {
        const undoubled = chars[i - 1] === chars[i] || chars[i + 1] === chars[i];
        consider(without,
                 (undoubled ? Math.min(s['shadow-deletion'], s['shadow-undoubling'])
                            : s['shadow-deletion']) + first(i));
      }
      // Substitutions at i. The same word in another case does not count:
      // the checker's case folding relates the two already, and dropping
      // "World" beside "world" would change no answer but the suggestions.
      for (const packed of deletions.get(without) || []) {
        if (packed % kMaxPosition !== i) continue;
        const index = Math.floor(packed / kMaxPosition);
        const ch = letters[index][i];
        if (ch.toLowerCase() === chars[i].toLowerCase()) continue;
        consider(list[index], s['shadow-substitution'] + first(i));
      }
      // Transpositions of i and i + 1.
      if (i + 1 < n && chars[i] !== chars[i + 1]) {
        const swapped = chars.slice(0, i).join('') + chars[i + 1] + chars[i] +
                        chars.slice(i + 2).join('');
        if (words.has(swapped))
          consider(swapped, s['shadow-transposition'] + first(i));
      }
    }
    if (best + margin <= entry.weight)
      dropped.push([w, bestWord, best, entry.weight]);
  }
  for (const [w, by, best, weight] of dropped) {
    words.delete(w);
    report.push(`${w}\tshadowed\t${by}\t${best.toFixed(2)}\t${weight.toFixed(2)}`);
  }
}

// Accent rule.
if (settings['fold-accents']) {
  const added = [];
  for (const [w, entry] of words) {
    const folded = w.normalize('NFD').replace(/\p{M}/gu, '').normalize('NFC');
    if (folded === w || words.has(folded)) continue;
    const c = countOf(folded);
    added.push([folded, c > 0 ? weightOf(c) : entry.weight + settings['folded-extra'],
                entry.tier, w]);
  }
  for (const [folded, weight, tier, from] of added) {
    if (words.has(folded)) continue;
    words.set(folded, {weight, tier});
    report.push(`${folded}\tfolded\t${from}`);
  }
}

// Capitals rule.
if (settings['upper-mixed']) {
  const isUpper = (ch) => ch.toUpperCase() === ch && ch.toLowerCase() !== ch;
  const isLower = (ch) => ch.toLowerCase() === ch && ch.toUpperCase() !== ch;
  const added = [];
  for (const [w, entry] of words) {
    const chars = Array.from(w);
    const upper = chars.filter(isUpper).length;
    if (upper === 0 || !chars.some(isLower)) continue;
    // Title case ("Paris") is not mixed.
    const title = upper === 1 && isUpper(chars.find((ch) => isUpper(ch) || isLower(ch)));
    if (title) continue;
    const capitals = w.toUpperCase();
    if (!words.has(capitals))
      added.push([capitals, entry.weight + settings['upper-extra'], entry.tier, w]);
  }
  for (const [capitals, weight, tier, from] of added) {
    if (words.has(capitals)) continue;
    words.set(capitals, {weight, tier});
    report.push(`${capitals}\tcapitals\t${from}`);
  }
}

const out = [];
for (const [w, entry] of words) out.push(`${w}\t${entry.weight.toFixed(4)}`);
const text = out.join('\n') + '\n';
if (outputPath) fs.writeFileSync(outputPath, text);
else process.stdout.write(text);
if (reportPath) fs.writeFileSync(reportPath, report.join('\n') + (report.length ? '\n' : ''));
