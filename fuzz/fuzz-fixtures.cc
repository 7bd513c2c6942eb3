// fuzz-fixtures.cc: see fuzz-fixtures.h.
#include "fuzz-fixtures.h"

#include <cstring>

#include "support/speller_fixtures.h"

namespace velk_fuzz {

namespace {

// Both word fixtures draw on this one list, so the error model's alphabet is taken from the very
// words the lexicon holds. The list is built on the first call and the reference stays valid
// afterwards.
const velk_test::WeightedWords& words() {
  static const velk_test::WeightedWords kWords = {
      {"kissa", 1.0f}, {"kissat", 2.0f}, {"koira", 1.5f}, {"talo", 0.5f},
      {"talot", 2.5f}, {"äiti", 1.0f},   {"öljy", 3.0f},  {"€uro", 4.0f},
      {"naïve", 2.0f}, {"𝄞clef", 6.0f},  {"a", 0.25f},    {"ab", 0.75f},
      {"abc", 1.25f},
  };
  return kWords;
}

// Appends the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// Reverses put32. It reads four bytes unchecked, so the caller must have tested the length. Each
// byte is widened before its shift, because a promoted int could overflow at 24 bits.
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
         uint32_t(p[3]) << 24;
}

// Copies the bit pattern instead of converting the value, so NaN, infinities and -0 survive a
// round trip; 1.0f gives 0x3f800000.
uint32_t float_bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float bits_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Adds a chain of arcs spelling `text` (one arc per character, input equal
// to output) from `from`; returns the last state.
uint32_t spell_out(velk_build::Automaton& a, uint32_t from,
                   const std::string& text) {
  uint32_t state = from;
  // Steps by character, not byte: "äö€" adds three arcs although it is seven bytes long. Empty
  // text adds nothing and returns `from`.
  for (const std::string& c : velk_test::utf8_characters(text)) {
    uint32_t next = a.add_state();
    a.add_arc(state, c, c, next);
    state = next;
  }
  return state;
}

}  // namespace

velk_build::Automaton word_lexicon() {
  return velk_test::word_list_lexicon(words());
}

velk_build::Automaton word_error_model() {
  std::vector<std::string> list;
  for (const auto& w : words()) list.push_back(w.first);
  return velk_test::edit_distance_model(velk_test::alphabet_of(list), 2, 1.0f);
}

velk_build::Automaton flag_lexicon() {
  velk_build::Automaton a;
  const uint32_t start = a.add_state();
  const uint32_t stem = spell_out(a, start, "kissa");

  // kissa -> kissa+N+Sg, through a positive set.
  uint32_t s1 = a.add_state(), s2 = a.add_state(), s3 = a.add_state();
  // Flags stand on both sides of their arc. The weights given on this branch add up to 0.5 + 1.0 =
  // 1.5.
  a.add_arc(stem, "@P.NUM.SG@", "@P.NUM.SG@", s1);
  a.add_arc(s1, "", "+N", s2);
  a.add_arc(s2, "", "+Sg", s3, 0.5f);
  a.set_final(s3, 1.0f);

  // kissat -> kissa+N+Pl, setting and requiring a feature.
  uint32_t p1 = a.add_state(), p2 = a.add_state(), p3 = a.add_state(),
           p4 = a.add_state();
  // The "t" is read but not written, so the output continues from "kissa" with the tags. NUM must
  // be set before the @R.NUM@ arc, which passes only when the feature has a value.
  a.add_arc(stem, "t", "", p1);
  a.add_arc(p1, "@P.NUM.PL@", "@P.NUM.PL@", p2);
  a.add_arc(p2, "@R.NUM@", "@R.NUM@", p3);
  a.add_arc(p3, "", "+N+Pl", p4, 0.25f);
  a.set_final(p4, 2.0f);

  // kissan -> kissa+Gen, through the other four operators, and an epsilon
  // cycle at the end.
  uint32_t g1 = a.add_state(), g2 = a.add_state(), g3 = a.add_state(),
           g4 = a.add_state(), g5 = a.add_state(), g6 = a.add_state();
  // NUM is still unset on this branch, so the @D.NUM.PL@ test passes. CASE is then unified with
  // NOM, set to "not GEN" and finally cleared.
  a.add_arc(stem, "@D.NUM.PL@", "@D.NUM.PL@", g1);
  a.add_arc(g1, "@U.CASE.NOM@", "@U.CASE.NOM@", g2);
  a.add_arc(g2, "@N.CASE.GEN@", "@N.CASE.GEN@", g3);
  a.add_arc(g3, "@C.CASE@", "@C.CASE@", g4);
  a.add_arc(g4, "n", "+Gen", g5, 1.5f);
  a.set_final(g5, 0.0f);
  // Each round trip through g6 consumes no input and adds 0.1 + 0.1, so the same word is accepted
  // at 1.5, 1.7, 1.9 and so on without end.
  a.add_arc(g5, "", "", g6, 0.1f);
  a.add_arc(g6, "", "", g5, 0.1f);

  // Any one character, then any number of unknown ones.
  uint32_t any = a.add_state();
  a.add_arc(start, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", any, 5.0f);
  // The loop charges 1.0 per further character: one identity arc and two rounds weigh 5 + 1 + 1 =
  // 7.
  a.add_arc(any, "@_UNKNOWN_SYMBOL_@", "?", any, 1.0f);
  a.set_final(any, 0.0f);

  // Multi-byte characters.
  a.set_final(spell_out(a, start, "äö€"), 0.5f);
  a.set_final(spell_out(a, start, "𝄞"), 0.5f);
  return a;
}

velk_build::Automaton flag_error_model() {
  velk_build::Automaton a;
  const std::vector<std::string> chars = {"k", "i", "s", "a", "t",
                                          "n", "ä", "ö", "€", "𝄞"};
  const uint32_t exact = a.add_state(), edited = a.add_state(),
                 loop = a.add_state();
  a.set_final(exact, 0.0f);
  a.set_final(edited, 0.5f);
  for (const std::string& c : chars) {
    a.add_arc(exact, c, c, exact);
    a.add_arc(edited, c, c, edited);
    a.add_arc(exact, c, "", edited, 2.0f);
    a.add_arc(exact, "", c, edited, 2.5f);
    for (const std::string& d : chars) {
      // Equal pairs are skipped, since they would be a plain copy charged as an edit.
      if (d != c) a.add_arc(exact, c, d, edited, 1.0f);
    }
  }
  // Only `exact` has this loop; after an edit, just the listed characters can still be copied.
  a.add_arc(exact, "@_IDENTITY_SYMBOL_@", "@_IDENTITY_SYMBOL_@", exact);
  a.add_arc(exact, "@_UNKNOWN_SYMBOL_@", "@_UNKNOWN_SYMBOL_@", edited, 3.0f);
  // This cycle weighs nothing, so going round it never brings a path closer to a weight limit.
  a.add_arc(edited, "", "", loop, 0.0f);
  a.add_arc(loop, "", "", edited, 0.0f);
  return a;
}

std::string serialize(const velk_build::Automaton& automaton, bool velk3_header,
                      bool weighted) {
  velk_build::WriteOptions options;
  options.velk3_header = velk3_header;
  options.weighted = weighted;
  return velk_build::write_optimized_lookup(automaton, options);
}

std::string index_xml() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<velkspeller velkversion=\"3\" dtdversion=\"1.0\">\n"
         "  <info>\n"
         "    <locale>fi</locale>\n"
         "    <title>Fuzz speller</title>\n"
         "    <title lang=\"en\">Fuzz speller</title>\n"
         "    <description lang=\"en\">Seed &amp; sample</description>\n"
         "    <version vcsrev=\"42\">1.0</version>\n"
         "    <date>2026-01-01</date>\n"
         "    <producer>make-seeds</producer>\n"
         "    <contact email=\"a@b.c\" website=\"http://x.y\"/>\n"
         "  </info>\n"
         "  <acceptor type=\"general\" id=\"acceptor.default.velk\">\n"
         "    <title>Words</title>\n"
         "    <description lang=\"en\">A word list</description>\n"
         "  </acceptor>\n"
         "  <errmodel id=\"errmodel.default.velk\">\n"
         "    <title>Edits</title>\n"
         "    <description>Two edits</description>\n"
         "    <type type=\"default\"/>\n"
         "    <model>edit2.txt</model>\n"
         "  </errmodel>\n"
         "</velkspeller>\n";
}

// The fields land at offsets 0, 1, 5, 9 and 13, and the word at 17. The word carries no length or
// terminator: it runs to the end of the input.
std::string encode_speller_input(const SpellerInput& input) {
  std::string out;
  out.push_back(char(input.speller));
  put32(out, uint32_t(input.nbest));
  put32(out, float_bits(input.max_weight));
  put32(out, float_bits(input.beam));
  put32(out, float_bits(input.time_cutoff));
  return out + input.word;
}

bool decode_speller_input(const uint8_t* data, size_t size,
                          SpellerInput* input) {
  // This check covers all the fixed reads below, the last of which ends at byte 16. On failure
  // `input` is left untouched; exactly 17 bytes give an empty word.
  if (size < kSpellerInputHeaderBytes) return false;
  input->speller = data[0];
  // The offsets must follow the order of the put32 calls in encode_speller_input. Negative counts
  // survive the unsigned field: ff ff ff ff reads back as -1.
  input->nbest = int32_t(get32(data + 1));
  input->max_weight = bits_float(get32(data + 5));
  input->beam = bits_float(get32(data + 9));
  input->time_cutoff = bits_float(get32(data + 13));
  // The explicit length keeps NUL bytes inside the word.
  input->word.assign(
      reinterpret_cast<const char*>(data) + kSpellerInputHeaderBytes,
      size - kSpellerInputHeaderBytes);
  return true;
}

}  // namespace velk_fuzz
