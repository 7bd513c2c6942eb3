// hunspell-expand.cc: affix expansion and the roles of word forms.
#include "hunspell/hunspell-expand.h"

#include <algorithm>

#include "text-input.h"

namespace velk_build {
namespace hunspell {

namespace {

bool cont_has(const AffixEntry* a, Flag f) {
  return a && has_flag(a->continuation, f);
}

bool starts_with(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool ends_with(const std::string& s, const std::string& p) {
  return s.size() >= p.size() &&
         s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The prefix classes among `sets`, each once.
std::vector<Flag> prefix_flags(const AffixFile& aff,
                               std::initializer_list<const FlagSet*> sets) {
  std::vector<Flag> flags;
  for (const FlagSet* set : sets)
    for (Flag f : *set)
      if (aff.prefix_classes.count(f) &&
          std::find(flags.begin(), flags.end(), f) == flags.end())
        flags.push_back(f);
  return flags;
}

}  // namespace

bool Expander::apply(const AffixEntry& a, const Word& in, Word* out) const {
  const SymbolSplitter split;
  const std::vector<std::string> strip = split.split(a.strip);
  // Hunspell keeps at least one character of the stem unless FULLSTRIP.
  if (in.chars.size() < strip.size() + (aff_.fullstrip ? 0 : 1)) return false;
  const std::vector<std::string> affix = split.split(a.affix);
  if (a.prefix) {
    if (!starts_with(in.text, a.strip) || !a.condition.matches_start(in.chars))
      return false;
    out->text = a.affix + in.text.substr(a.strip.size());
    out->chars = affix;
    out->chars.insert(out->chars.end(), in.chars.begin() + strip.size(),
                      in.chars.end());
  } else {
    if (!ends_with(in.text, a.strip) || !a.condition.matches_end(in.chars))
      return false;
    out->text = in.text.substr(0, in.text.size() - a.strip.size()) + a.affix;
    out->chars.assign(in.chars.begin(), in.chars.end() - strip.size());
    out->chars.insert(out->chars.end(), affix.begin(), affix.end());
  }
  return !out->chars.empty();
}

uint8_t Expander::roles(const FlagSet& stem, const Word& w, const AffixEntry* p,
                        const AffixEntry* s1, const AffixEntry* s2) const {
  const AffixFile& a = aff_;
  const bool affixed = p || s1;
  // Circumfix affixes come in pairs: a prefix and a suffix both marked, or
  // neither (a marked prefix alone is allowed, a marked suffix is not).
  if (s1 && cont_has(s1, a.circumfix) != cont_has(p, a.circumfix)) return 0;
  // NEEDAFFIX on an affix asks for one more affix.
  if (!affixed && has_flag(stem, a.needaffix)) return 0;
  if (p && !s1 && cont_has(p, a.needaffix)) return 0;
  if (s1 && !s2 && cont_has(s1, a.needaffix) &&
      (!p || cont_has(p, a.needaffix)))
    return 0;

  uint8_t roles = 0;
  const bool only_in_compound =
      has_flag(stem, a.onlyincompound) || cont_has(p, a.onlyincompound) ||
      cont_has(s1, a.onlyincompound) || cont_has(s2, a.onlyincompound);
  if (!only_in_compound) roles |= kStandalone;
  if (!a.compounds()) return roles;

  if (cont_has(p, a.compoundforbid) || cont_has(s1, a.compoundforbid) ||
      cont_has(s2, a.compoundforbid))
    return roles;
  if (w.chars.size() < static_cast<size_t>(a.compoundmin)) return roles;
  // A compound flag counts on the stem or on the affix that Hunspell finds
  // first: the first suffix, or the prefix of a word without suffixes.
  const AffixEntry* flag_giver = s1 ? s1 : p;
  auto needs = [&](Flag f) {
    return f != kNoFlag && (has_flag(stem, f) || cont_has(flag_giver, f));
  };
  // Suffixes may end only the last part, prefixes begin only the first,
  // unless they carry COMPOUNDPERMITFLAG; two suffixes end only the last.
  const bool suffix_inside = !s1 || (!s2 && cont_has(s1, a.compoundpermit));
  const bool prefix_inside = !p || cont_has(p, a.compoundpermit);
  const bool any = needs(a.compoundflag);
  if (suffix_inside && (any || needs(a.compoundbegin))) roles |= kBegin;
  if (suffix_inside && (any || needs(a.compoundmiddle))) roles |= kMiddle;
  if (prefix_inside && (any || needs(a.compoundlast))) roles |= kLast;
  if (a.checkcompoundcase) {
    // No capital (or other caseless character) at a boundary between parts,
    // unless the boundary is a hyphen.
    auto blocked = [](const std::string& c) {
      return c != "-" && (is_upper_case(c) || other_case(c).empty());
    };
    if (blocked(w.chars.back())) roles &= ~(kBegin | kMiddle);
    if (blocked(w.chars.front())) roles &= ~(kMiddle | kLast);
  }
  return roles;
}

void Expander::emit(const DictionaryEntry& entry, const Word& w,
                    const AffixEntry* p, const AffixEntry* s1,
                    const AffixEntry* s2, std::vector<Form>* out) const {
  Form f;
  f.forbidden = has_flag(entry.flags, aff_.forbiddenword);
  f.roles = f.forbidden ? 0 : roles(entry.flags, w, p, s1, s2);
  if (!f.forbidden && f.roles == 0) return;
  f.surface = w.text;
  f.affixes = static_cast<uint8_t>((p ? 1 : 0) + (s1 ? 1 : 0) + (s2 ? 1 : 0));
  f.nosuggest = has_flag(entry.flags, aff_.nosuggest) ||
                cont_has(p, aff_.nosuggest) || cont_has(s1, aff_.nosuggest) ||
                cont_has(s2, aff_.nosuggest);
  f.morph = entry.morph;
  for (const AffixEntry* a : {p, s1, s2})
    if (a && !a->morph.empty())
      f.morph += (f.morph.empty() ? "" : " ") + a->morph;
  out->push_back(std::move(f));
}

void Expander::expand(const DictionaryEntry& entry,
                      std::vector<Form>* out) const {
  const FlagSet& stem = entry.flags;
  const Word root{entry.word, SymbolSplitter().split(entry.word)};
  emit(entry, root, nullptr, nullptr, nullptr, out);

  auto each = [&](const std::map<Flag, std::vector<size_t>>& classes,
                  const std::vector<AffixEntry>& entries, Flag flag,
                  auto&& fn) {
    auto it = classes.find(flag);
    if (it == classes.end()) return;
    for (size_t i : it->second) fn(entries[i]);
  };
  // A prefix `pe` on the suffixed word `w`.
  auto with_prefix = [&](const AffixEntry& pe, const Word& w,
                         const AffixEntry* s1, const AffixEntry* s2) {
    Word pw;
    if (pe.cross && apply(pe, w, &pw)) emit(entry, pw, &pe, s1, s2, out);
  };

  for (Flag sf : stem) {
    each(aff_.suffix_classes, aff_.suffixes, sf, [&](const AffixEntry& s1) {
      Word w1;
      if (!apply(s1, root, &w1)) return;
      emit(entry, w1, nullptr, &s1, nullptr, out);
      if (s1.cross)
        for (Flag pf : prefix_flags(aff_, {&stem, &s1.continuation}))
          each(
              aff_.prefix_classes, aff_.prefixes, pf,
              [&](const AffixEntry& pe) { with_prefix(pe, w1, &s1, nullptr); });
      // Two-level suffixes: the first one's continuation names the second.
      for (Flag tf : s1.continuation) {
        each(aff_.suffix_classes, aff_.suffixes, tf, [&](const AffixEntry& s2) {
          Word w2;
          if (!apply(s2, w1, &w2)) return;
          emit(entry, w2, nullptr, &s1, &s2, out);
          if (!s1.cross || !s2.cross) return;
          for (Flag pf :
               prefix_flags(aff_, {&stem, &s1.continuation, &s2.continuation}))
            each(aff_.prefix_classes, aff_.prefixes, pf,
                 [&](const AffixEntry& pe) { with_prefix(pe, w2, &s1, &s2); });
        });
      }
    });
  }
  for (Flag pf : stem) {
    each(aff_.prefix_classes, aff_.prefixes, pf, [&](const AffixEntry& pe) {
      Word w0;
      if (!apply(pe, root, &w0)) return;
      emit(entry, w0, &pe, nullptr, nullptr, out);
      if (!pe.cross) return;
      // Suffixes that the prefix's continuation allows on this stem.
      for (Flag sf : pe.continuation) {
        if (has_flag(stem, sf)) continue;  // combined above
        each(aff_.suffix_classes, aff_.suffixes, sf, [&](const AffixEntry& s1) {
          Word w1;
          if (s1.cross && apply(s1, root, &w1))
            with_prefix(pe, w1, &s1, nullptr);
        });
      }
    });
  }
}

}  // namespace hunspell
}  // namespace velk_build
