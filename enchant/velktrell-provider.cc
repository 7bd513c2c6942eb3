// velktrell-provider.cc: the Enchant 2 provider module "velktrell"
// (enchant_velktrell.so). Enchant calls init_enchant_provider when it loads
// the module and then these callbacks; each is a thin layer over
// dictionary-tags.h and provider-dictionary.h, turning Enchant's
// (pointer, length) words into strings and results into GLib-allocated
// lists, which Enchant frees with g_strfreev.
//
// The archives are looked up at every request, so VELKTRELL_PATH and new
// files in the directories take effect without restarting the host. Nothing
// here writes to the standard streams, and no C++ exception reaches Enchant.
#include <enchant-provider.h>
#include <glib.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "archive-lookup.h"
#include "dictionary-tags.h"
#include "provider-dictionary.h"
#include "quiet-streams.h"

namespace velk_enchant {

namespace {

constexpr const char* kProviderName = "velktrell";
constexpr const char* kProviderDescription =
    "Velktrell weighted finite-state speller";

std::vector<std::string> SearchDirectories() {
  return velk_speller::InstalledSearchDirectories(
      std::getenv("VELKTRELL_PATH"));
}

ProviderDictionary* DictionaryOf(EnchantDict* dict) {
  return static_cast<ProviderDictionary*>(dict->user_data);
}

// A NULL-terminated list that g_strfreev releases; NULL for no entries.
char** ToStrv(const std::vector<std::string>& entries, size_t* count) {
  *count = 0;
  if (entries.empty()) return nullptr;
  char** list = g_new0(char*, entries.size() + 1);
  for (const std::string& entry : entries)
    list[(*count)++] = g_strdup(entry.c_str());
  return list;
}

// Runs `work` and returns what it returns; an exception is handed to
// `report` as a message instead of reaching Enchant's C code, and `failed`
// is returned.
template <class Result, class Report, class Work>
Result Guarded(Report report, Result failed, Work work) {
  try {
    return work();
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report("unknown error");
  }
  return failed;
}

auto ProviderError(EnchantProvider* provider) {
  return [provider](const char* message) {
    enchant_provider_set_error(provider, message);
  };
}

auto DictError(EnchantDict* dict) {
  return [dict](const char* message) { enchant_dict_set_error(dict, message); };
}

int Check(EnchantDict* dict, const char* const word, size_t length) {
  return Guarded(DictError(dict), -1, [&] {
    return DictionaryOf(dict)->Check(std::string(word, length)) ? 0 : 1;
  });
}

char** Suggest(EnchantDict* dict, const char* const word, size_t length,
               size_t* count) {
  *count = 0;
  return Guarded(DictError(dict), static_cast<char**>(nullptr), [&] {
    return ToStrv(DictionaryOf(dict)->Suggest(std::string(word, length)),
                  count);
  });
}

// Enchant records personal words in its own word list and checks them
// itself in later sessions; the provider accepts both kinds for as long as
// the dictionary lives, so that the checks it makes itself (the parts of a
// hyphenated word) know them too.
void AcceptWord(EnchantDict* dict, const char* const word, size_t length) {
  Guarded(DictError(dict), false, [&] {
    DictionaryOf(dict)->AcceptWord(std::string(word, length));
    return true;
  });
}

EnchantDict* RequestDict(EnchantProvider* provider, const char* const tag) {
  return Guarded(
      ProviderError(provider), static_cast<EnchantDict*>(nullptr),
      [&]() -> EnchantDict* {
        const std::string path = ArchiveForTag(tag, SearchDirectories());
        if (path.empty()) return nullptr;
        std::string error;
        std::unique_ptr<ProviderDictionary> loaded;
        {
          QuietStandardStreams quiet;
          loaded = ProviderDictionary::Load(path, &error);
        }
        if (!loaded) {
          enchant_provider_set_error(provider, (path + ": " + error).c_str());
          return nullptr;
        }
        EnchantDict* dict = g_new0(EnchantDict, 1);
        dict->user_data = loaded.release();
        dict->check = Check;
        dict->suggest = Suggest;
        dict->add_to_session = AcceptWord;
        dict->add_to_personal = AcceptWord;
        return dict;
      });
}

void DisposeDict(EnchantProvider*, EnchantDict* dict) {
  delete DictionaryOf(dict);
  g_free(dict);
}

int DictionaryExists(EnchantProvider* provider, const char* const tag) {
  return Guarded(ProviderError(provider), 0, [&] {
    return ArchiveForTag(tag, SearchDirectories()).empty() ? 0 : 1;
  });
}

char** ListDicts(EnchantProvider* provider, size_t* count) {
  *count = 0;
  return Guarded(ProviderError(provider), static_cast<char**>(nullptr), [&] {
    return ToStrv(ListedTags(velk_speller::ListArchives(SearchDirectories())),
                  count);
  });
}

const char* Identify(EnchantProvider*) { return kProviderName; }

const char* Describe(EnchantProvider*) { return kProviderDescription; }

void Dispose(EnchantProvider* provider) { g_free(provider); }

}  // namespace

}  // namespace velk_enchant

extern "C" __attribute__((visibility("default"))) EnchantProvider*
init_enchant_provider(void) {
  EnchantProvider* provider = g_new0(EnchantProvider, 1);
  provider->dispose = velk_enchant::Dispose;
  provider->request_dict = velk_enchant::RequestDict;
  provider->dispose_dict = velk_enchant::DisposeDict;
  provider->dictionary_exists = velk_enchant::DictionaryExists;
  provider->identify = velk_enchant::Identify;
  provider->describe = velk_enchant::Describe;
  provider->list_dicts = velk_enchant::ListDicts;
  return provider;
}
