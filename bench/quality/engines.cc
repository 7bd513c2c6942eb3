// engines.cc: adapters from each spell checker's own library to Engine.
#include "engines.h"

#include <aspell.h>

#include <hunspell/hunspell.hxx>
#include <nuspell/dictionary.hxx>
#include <stdexcept>

#include "user-checker.h"
#include "zvelk-checker.h"

namespace velk_bench {
namespace {

// The default speller as its users meet it: the word-level layers of
// velk-speller (case, suggestion clean-up, word splits) over the archive.
class VelkEngine : public Engine {
 public:
  // Builds in dependency order: the archive is loaded and given its limits first, then wrapped by
  // the checker that answers every call. queue_limit is used twice, once to bound the search and
  // once as an argument to UserChecker, so both layers get the same number.
  explicit VelkEngine(const EngineConfig& config) : config_(config) {
    const VelkLimits& limits = config.velk_limits;
    velk_speller::SearchLimits search;
    search.queue_limit = limits.queue_limit;
    search.weight_limit = limits.weight_limit;
    search.beam = limits.beam;
    search.time_cutoff = limits.time_cutoff;
    speller_ = load(config.velk_archive, search);
    user_ = std::make_unique<velk_speller::UserChecker>(
        speller_.get(), speller_->Locale(), limits.queue_limit);
  }
  bool check(const std::string& word) override { return user_->Spell(word); }
  std::vector<std::string> suggest(const std::string& word) override {
    std::vector<std::string> out;
    // Keeps the order Suggest returned and drops the weights, since accuracy is scored by position
    // alone.
    for (const velk_speller::Suggestion& s : user_->Suggest(word))
      out.push_back(s.word);
    return out;
  }
  std::vector<std::string> list_command() const override {
    // Without a program path the empty command makes the caller fall back to check() on each part
    // of an entry. The command names the same archive but carries none of the search limits.
    if (config_.velk_speller_program.empty()) return {};
    return {config_.velk_speller_program, "-l", config_.velk_archive};
  }

 private:
  // Turns a null result from Load into an exception that names the archive, so the constructor
  // never goes on with an empty pointer.
  static std::unique_ptr<velk_speller::ZVelkChecker> load(
      const std::string& archive, const velk_speller::SearchLimits& limits) {
    std::string error;
    auto speller = velk_speller::ZVelkChecker::Load(archive, &error);
    if (!speller) throw std::runtime_error(archive + ": " + error);
    speller->SetLimits(limits);
    return speller;
  }

  // A copy, because list_command() reads the paths after construction.
  EngineConfig config_;
  // Must stay declared before user_, which is built from its raw pointer: members are destroyed in
  // reverse order, so user_ goes first.
  std::unique_ptr<velk_speller::ZVelkChecker> speller_;
  std::unique_ptr<velk_speller::UserChecker> user_;
};

// "/usr/share/hunspell/en_US.aff" gives "/usr/share/hunspell/en_US". A path without the suffix, or
// one that is only ".aff", comes back unchanged.
std::string without_suffix(const std::string& aff) {
  std::string base = aff;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".aff") == 0)
    base.resize(base.size() - 4);
  return base;
}

std::string dic_beside(const std::string& aff) {
  return without_suffix(aff) + ".dic";
}

class HunspellEngine : public Engine {
 public:
  // The temporary .dic string lives until the Hunspell constructor returns, so its c_str() is
  // valid for the whole load.
  explicit HunspellEngine(const EngineConfig& config)
      : dictionary_(without_suffix(config.hunspell_aff)),
        hunspell_(config.hunspell_aff.c_str(),
                  dic_beside(config.hunspell_aff).c_str()) {
    // Hunspell reports a missing dictionary only by checking nothing.
    if (!hunspell_.spell(std::string("the")))
      throw std::runtime_error(config.hunspell_aff +
                               ": dictionary did not load");
  }
  bool check(const std::string& word) override { return hunspell_.spell(word); }
  std::vector<std::string> suggest(const std::string& word) override {
    return hunspell_.suggest(word);
  }
  // The program's -d option takes the dictionary's base path, without .aff or .dic.
  std::vector<std::string> list_command() const override {
    return {"hunspell", "-l", "-d", dictionary_};
  }

 private:
  std::string dictionary_;  // the .aff path without its suffix
  Hunspell hunspell_;
};

// Nuspell's program has no list mode (it suggests for every word it flags,
// which takes minutes over the edited text), so its entries are checked
// part by part through the library.
class NuspellEngine : public Engine {
 public:
  explicit NuspellEngine(const EngineConfig& config) {
    try {
      dictionary_.load_aff_dic(config.nuspell_dictionary);
    } catch (const std::exception& e) {
      // Rethrown as std::runtime_error, the type make_engine promises, with the path in front.
      throw std::runtime_error(config.nuspell_dictionary + ": " + e.what());
    }
  }
  bool check(const std::string& word) override {
    return dictionary_.spell(word);
  }
  std::vector<std::string> suggest(const std::string& word) override {
    std::vector<std::string> out;
    dictionary_.suggest(word, out);
    return out;
  }

 private:
  nuspell::Dictionary dictionary_;
};

class AspellEngine : public Engine {
 public:
  explicit AspellEngine(const EngineConfig& config)
      : language_(config.aspell_language) {
    AspellConfig* aspell_config = new_aspell_config();
    aspell_config_replace(aspell_config, "lang",
                          config.aspell_language.c_str());
    aspell_config_replace(aspell_config, "encoding", "utf-8");
    aspell_config_replace(aspell_config, "sug-mode", "normal");
    // The result holds either an error or the speller; the configuration is no longer needed in
    // either case.
    AspellCanHaveError* made = new_aspell_speller(aspell_config);
    delete_aspell_config(aspell_config);
    if (aspell_error_number(made) != 0) {
      // Copied into a string first, because the message belongs to the object deleted next.
      std::string reason = aspell_error_message(made);
      delete_aspell_can_have_error(made);
      throw std::runtime_error("aspell " + config.aspell_language + ": " +
                               reason);
    }
    // A conversion of the same object, so `made` must not be deleted on this path; the destructor
    // frees it through speller_.
    speller_ = to_aspell_speller(made);
  }
  std::vector<std::string> list_command() const override {
    return {"aspell", "list", "--lang=" + language_, "--encoding=utf-8"};
  }
  ~AspellEngine() override { delete_aspell_speller(speller_); }
  bool check(const std::string& word) override {
    // The length is in bytes, matching the utf-8 encoding set above. Aspell returns 1 for a known
    // word, 0 for an unknown one and -1 on error, so an error counts as not accepted.
    return aspell_speller_check(speller_, word.data(), int(word.size())) == 1;
  }
  std::vector<std::string> suggest(const std::string& word) override {
    std::vector<std::string> out;
    // The list belongs to the speller and is not freed here; only the enumeration made from it is.
    // Each item is copied into `out`.
    const AspellWordList* list =
        aspell_speller_suggest(speller_, word.data(), int(word.size()));
    if (list == nullptr) return out;
    AspellStringEnumeration* items = aspell_word_list_elements(list);
    while (const char* item = aspell_string_enumeration_next(items))
      out.emplace_back(item);
    delete_aspell_string_enumeration(items);
    return out;
  }

 private:
  std::string language_;
  AspellSpeller* speller_ = nullptr;
};

}  // namespace

// Each name here needs a matching branch in make_engine, or a run with the default engine list
// fails on it.
const std::vector<std::string>& engine_names() {
  static const std::vector<std::string> names = {"velktrell", "hunspell",
                                                 "nuspell", "aspell"};
  return names;
}

// Names match exactly, case included: "Hunspell" reaches the throw. Constructor exceptions pass
// through to the caller.
std::unique_ptr<Engine> make_engine(const std::string& name,
                                    const EngineConfig& config) {
  if (name == "velktrell") return std::make_unique<VelkEngine>(config);
  if (name == "hunspell") return std::make_unique<HunspellEngine>(config);
  if (name == "nuspell") return std::make_unique<NuspellEngine>(config);
  if (name == "aspell") return std::make_unique<AspellEngine>(config);
  throw std::runtime_error("unknown engine: " + name);
}

}  // namespace velk_bench
