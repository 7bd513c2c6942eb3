/*
 * Turns finished results into text and returns it as strings, writing to no stream and keeping
 * nothing between calls. A WordReport becomes readable lines or one JSON object, and a misspelled
 * word becomes a line of the pipe protocol. JSON is put together from small pieces, with strings
 * escaped by the JSON library and weights written by FormatWeight, so both report forms show the
 * same digits. The two reports end with a line feed; the pipe line does not, so its caller has to
 * add one.
 */
#include "output.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace velk_speller {

namespace {

// Escaping is left to the JSON library; invalid UTF-8 from a speller becomes
// U+FFFD rather than an exception.
std::string JsonString(const std::string& text) {
  // Indent -1 keeps the value on one line, and the false leaves characters such as é as UTF-8
  // instead of writing escapes.
  return nlohmann::json(text).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace);
}

// `value_json` goes in unchanged, so it must already be JSON; plain text has to pass through
// JsonString first.
std::string JsonMember(const char* key, const std::string& value_json) {
  return JsonString(key) + ": " + value_json;
}

// `write` turns one item into JSON text. No items give "[]", since the separator is put before the
// second and later ones.
template <class Item, class Writer>
std::string JsonArray(const std::vector<Item>& items, Writer write) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += write(items[i]);
  }
  return out + "]";
}

// JSON has no infinity or NaN, so those weights become null.
std::string JsonWeight(float weight) { return FormatWeight(weight, "null"); }

}  // namespace

// Takes the float itself: widened to double first, 0.1 would print as 0.10000000149011612.
std::string FormatWeight(float weight, const char* non_finite) {
  if (!std::isfinite(weight)) return non_finite;
  // Ample room: the shortest text of a float stays well under 32 characters.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, weight);
  // to_chars writes no terminating null, so the end comes from result.ptr.
  return std::string(buffer, result.ptr);
}

std::string ReadableReport(const WordReport& report) {
  std::string out = report.word + ": ";
  out += report.correct ? "correct" : "incorrect";
  // Suggestions are tested before correctness because a correct word can have some too: it then
  // reads "word: correct: s (w)". A correct word without any gets no further text.
  if (!report.suggestions.empty()) {
    out += ": ";
    for (size_t i = 0; i < report.suggestions.size(); ++i) {
      if (i > 0) out += ", ";
      out += report.suggestions[i].word + " (" +
             FormatWeight(report.suggestions[i].weight) + ")";
    }
  } else if (!report.correct) {
    out += ", no suggestions";
  }
  out += "\n";
  if (report.with_analyses) {
    for (const Analysis& a : report.analyses) {
      out +=
          "  analysis: " + a.analysis + " (" + FormatWeight(a.weight) + ")\n";
    }
  }
  if (report.with_suggestion_analyses) {
    for (const SuggestionAnalysis& a : report.suggestion_analyses) {
      out += "  suggestion analysis: " + a.word + ": " + a.analysis + " (" +
             FormatWeight(a.weight) + ")\n";
    }
  }
  return out;
}

std::string JsonReport(const WordReport& report) {
  std::string out = "{";
  out += JsonMember("word", JsonString(report.word)) + ", ";
  out += JsonMember("correct", report.correct ? "true" : "false") + ", ";
  out += JsonMember(
      "suggestions", JsonArray(report.suggestions, [](const Suggestion& s) {
        return "{" + JsonMember("word", JsonString(s.word)) + ", " +
               JsonMember("weight", JsonWeight(s.weight)) + "}";
      }));
  // The flag decides, not the list: when analyses were asked for and there are none, the member is
  // still written, as [].
  if (report.with_analyses) {
    out += ", " +
           JsonMember(
               "analyses", JsonArray(report.analyses, [](const Analysis& a) {
                 return "{" + JsonMember("analysis", JsonString(a.analysis)) +
                        ", " + JsonMember("weight", JsonWeight(a.weight)) + "}";
               }));
  }
  if (report.with_suggestion_analyses) {
    out +=
        ", " +
        JsonMember(
            "suggestion_analyses",
            JsonArray(
                report.suggestion_analyses, [](const SuggestionAnalysis& a) {
                  return "{" + JsonMember("word", JsonString(a.word)) + ", " +
                         JsonMember("analysis", JsonString(a.analysis)) + ", " +
                         JsonMember("weight", JsonWeight(a.weight)) + "}";
                }));
  }
  return out + "}\n";
}

std::string PipeMisspelling(const std::string& word, size_t offset,
                            const std::vector<Suggestion>& suggestions) {
  // The form with "#" has no count and no colon, so readers must tell the two apart by the first
  // character.
  if (suggestions.empty()) return "# " + word + " " + std::to_string(offset);
  std::string out = "& " + word + " " + std::to_string(suggestions.size()) +
                    " " + std::to_string(offset) + ":";
  for (size_t i = 0; i < suggestions.size(); ++i) {
    out += (i == 0 ? " " : ", ") + suggestions[i].word;
  }
  return out;
}

}  // namespace velk_speller
