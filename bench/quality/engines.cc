// engines.cc: adapters from each spell checker's own library to Engine.
#include "engines.h"

#include <aspell.h>

#include <hunspell/hunspell.hxx>
#include <nuspell/dictionary.hxx>
#include <stdexcept>

#include "velk_ol/zvelk-treller.h"

namespace velk_bench {
namespace {

class VelkEngine : public Engine {
 public:
  explicit VelkEngine(const EngineConfig& config) {
    try {
      speller_.read_zvelk(config.velk_archive);
    } catch (velk_ol::ZVelkException& e) {
      throw std::runtime_error(config.velk_archive + ": " + e.what());
    } catch (velk_ol::TrellException& e) {
      throw std::runtime_error(config.velk_archive + ": " + e.message);
    }
    const VelkLimits& limits = config.velk_limits;
    speller_.set_queue_limit(limits.queue_limit);
    speller_.set_weight_limit(limits.weight_limit);
    speller_.set_beam(limits.beam);
    speller_.set_time_cutoff(limits.time_cutoff);
  }
  bool check(const std::string& word) override { return speller_.spell(word); }
  std::vector<std::string> suggest(const std::string& word) override {
    velk_ol::WeightedStringQueue queue = speller_.suggest(word);
    std::vector<std::string> out;
    out.reserve(queue.size());
    while (!queue.empty()) {
      out.push_back(queue.top().first);
      queue.pop();
    }
    return out;
  }

 private:
  velk_ol::ZVelkTreller speller_;
};

std::string dic_beside(const std::string& aff) {
  std::string base = aff;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".aff") == 0)
    base.resize(base.size() - 4);
  return base + ".dic";
}

class HunspellEngine : public Engine {
 public:
  explicit HunspellEngine(const EngineConfig& config)
      : hunspell_(config.hunspell_aff.c_str(),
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

 private:
  Hunspell hunspell_;
};

class NuspellEngine : public Engine {
 public:
  explicit NuspellEngine(const EngineConfig& config) {
    try {
      dictionary_.load_aff_dic(config.nuspell_dictionary);
    } catch (const std::exception& e) {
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
  explicit AspellEngine(const EngineConfig& config) {
    AspellConfig* aspell_config = new_aspell_config();
    aspell_config_replace(aspell_config, "lang",
                          config.aspell_language.c_str());
    aspell_config_replace(aspell_config, "encoding", "utf-8");
    aspell_config_replace(aspell_config, "sug-mode", "normal");
    AspellCanHaveError* made = new_aspell_speller(aspell_config);
    delete_aspell_config(aspell_config);
    if (aspell_error_number(made) != 0) {
      std::string reason = aspell_error_message(made);
      delete_aspell_can_have_error(made);
      throw std::runtime_error("aspell " + config.aspell_language + ": " +
                               reason);
    }
    speller_ = to_aspell_speller(made);
  }
  ~AspellEngine() override { delete_aspell_speller(speller_); }
  bool check(const std::string& word) override {
    return aspell_speller_check(speller_, word.data(), int(word.size())) == 1;
  }
  std::vector<std::string> suggest(const std::string& word) override {
    std::vector<std::string> out;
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
  AspellSpeller* speller_ = nullptr;
};

}  // namespace

const std::vector<std::string>& engine_names() {
  static const std::vector<std::string> names = {"velktrell", "hunspell",
                                                 "nuspell", "aspell"};
  return names;
}

std::unique_ptr<Engine> make_engine(const std::string& name,
                                    const EngineConfig& config) {
  if (name == "velktrell") return std::make_unique<VelkEngine>(config);
  if (name == "hunspell") return std::make_unique<HunspellEngine>(config);
  if (name == "nuspell") return std::make_unique<NuspellEngine>(config);
  if (name == "aspell") return std::make_unique<AspellEngine>(config);
  throw std::runtime_error("unknown engine: " + name);
}

}  // namespace velk_bench
