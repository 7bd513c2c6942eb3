#include "user-checker.h"

namespace velk_speller {

UserChecker::UserChecker(WordChecker* speller, const std::string& locale,
                         uint64_t max_suggestions)
    : mapper_(locale),
      session_(speller),
      case_(&session_, &mapper_, 0),
      splits_(&case_, &mapper_, locale),
      compounds_(&splits_),
      cleanup_(&compounds_, &mapper_, max_suggestions),
      apostrophes_(&cleanup_),
      top_(&apostrophes_) {}

}  // namespace velk_speller
