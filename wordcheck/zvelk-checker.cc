/*
 * Adapts the library's speller to the WordChecker interface, so that the layers above see plain
 * vectors and no library exception from loading. Load is the one way to get an object: it reads
 * the archive into a fresh speller and hands the checker over only when that succeeded. Each query
 * then runs the speller and drains the queue it returns into a vector, in the queue's own order.
 * Analyse and SuggestAnalyses also record whether the analysis limit was hit, until
 * TakeAnalysisLimitReached reads and clears it.
 */
#include "zvelk-checker.h"

#include <exception>
#include <utility>

#include "velk_ol/zvelk-treller.h"

namespace velk_speller {

namespace {

// The library's messages may end in a line feed, and a reason must stay on
// one line.
std::string OneLine(std::string message) {
  // Trailing breaks go first, or the loop below would leave them as spaces: "a\nb\n" becomes "a
  // b".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message.empty() ? "unknown error" : message;
}

}  // namespace

ZVelkChecker::ZVelkChecker() : speller_(new velk_ol::ZVelkTreller) {}

// Defined here because the header only forward-declares ZVelkTreller, and unique_ptr needs the
// complete type to delete it.
ZVelkChecker::~ZVelkChecker() = default;

std::unique_ptr<ZVelkChecker> ZVelkChecker::Load(const std::string& path,
                                                 std::string* error) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<ZVelkChecker> checker(new ZVelkChecker);
  try {
    checker->speller_->read_zvelk(path);
    return checker;
  } catch (velk_ol::ZVelkException& e) {
    *error = OneLine(e.what());
  } catch (velk_ol::TrellException& e) {
    *error = OneLine(e.message);
  } catch (std::exception& e) {
    *error = OneLine(e.what());
  } catch (...) {
    *error = "unknown error";
  }
  return nullptr;
}

void ZVelkChecker::SetLimits(const SearchLimits& limits) {
  speller_->set_queue_limit(limits.queue_limit);
  speller_->set_weight_limit(limits.weight_limit);
  speller_->set_beam(limits.beam);
  speller_->set_time_cutoff(limits.time_cutoff);
  SetAnalysisLimit(limits.analysis_limit);
}

void ZVelkChecker::SetAnalysisLimit(uint64_t limit) {
  speller_->set_analysis_limit(limit);
}

bool ZVelkChecker::TakeAnalysisLimitReached() {
  const bool reached = analysis_limit_reached_;
  analysis_limit_reached_ = false;
  return reached;
}

std::string ZVelkChecker::MetadataDump() const {
  return speller_->metadata_dump();
}

std::string ZVelkChecker::Locale() const {
  return speller_->get_metadata().info.locale;
}

const velk_ol::ZVelkTrellerXmlMetadata& ZVelkChecker::Metadata() const {
  return speller_->get_metadata();
}

bool ZVelkChecker::Spell(const std::string& word) {
  return speller_->spell(word);
}

std::vector<Suggestion> ZVelkChecker::Suggest(const std::string& word) {
  velk_ol::WeightedStringQueue queue = speller_->suggest(word);
  // The flag describes the whole suggest call just made, so every entry of the list gets the same
  // value.
  const bool by_fallback = speller_->suggested_by_fallback();
  std::vector<Suggestion> ranked;
  ranked.reserve(queue.size());
  for (; !queue.empty(); queue.pop()) {
    ranked.push_back({queue.top().first, queue.top().second, by_fallback});
  }
  return ranked;
}

std::vector<Analysis> ZVelkChecker::Analyse(const std::string& word) {
  velk_ol::WeightedStringQueue queue = speller_->analyse(word);
  // Or-ed in, since a plain assignment would let a later complete analysis erase an earlier
  // cut-off.
  analysis_limit_reached_ |= speller_->analysis_limit_reached();
  std::vector<Analysis> ranked;
  ranked.reserve(queue.size());
  for (; !queue.empty(); queue.pop()) {
    ranked.push_back({queue.top().first, queue.top().second});
  }
  return ranked;
}

std::vector<SuggestionAnalysis> ZVelkChecker::SuggestAnalyses(
    const std::string& word) {
  velk_ol::WeightedPairQueue queue = speller_->suggest_analyses(word);
  analysis_limit_reached_ |= speller_->analysis_limit_reached();
  std::vector<SuggestionAnalysis> ranked;
  ranked.reserve(queue.size());
  for (; !queue.empty(); queue.pop()) {
    const auto& top = queue.top();
    ranked.push_back({top.first.first, top.first.second, top.second});
  }
  return ranked;
}

}  // namespace velk_speller
