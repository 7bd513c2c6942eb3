#include "user-checker.h"

namespace velk_speller {

UserChecker::UserChecker(WordChecker* speller, const std::string& locale,
                         uint64_t max_suggestions)
    : mapper_(locale),
      session_(speller),
      case_(&session_, &mapper_, max_suggestions),
      top_(&case_) {}

}  // namespace velk_speller
