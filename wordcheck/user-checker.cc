#include "user-checker.h"

namespace velk_speller {

namespace {

bool IsPlainLowerAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') || c == '\'';
}

// How a word of ASCII letters and plain apostrophes is spelt: such a word
// passes unchanged through every layer above the session words (nothing to
// compose, no typographic apostrophe, no hyphen to split at), and its case
// forms are simple, so most words of running text can skip those layers.
enum class PlainForm { kNone, kLower, kTitle };

PlainForm PlainFormOf(const std::string& word) {
  if (word.empty()) return PlainForm::kNone;
  const unsigned char first = static_cast<unsigned char>(word[0]);
  const bool title = first >= 'A' && first <= 'Z';
  if (!title && !IsPlainLowerAscii(first)) return PlainForm::kNone;
  for (size_t i = 1; i < word.size(); ++i) {
    if (!IsPlainLowerAscii(static_cast<unsigned char>(word[i])))
      return PlainForm::kNone;
  }
  return title ? PlainForm::kTitle : PlainForm::kLower;
}

}  // namespace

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

bool UserChecker::Spell(const std::string& word) {
  switch (PlainFormOf(word)) {
    case PlainForm::kLower:
      return session_.Spell(word);
    case PlainForm::kTitle: {
      // The case layer's forms of a Title word: as written, then lower case.
      if (session_.Spell(word)) return true;
      std::string lower = word;
      lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
      return session_.Spell(lower);
    }
    default:
      return top_.Spell(word);
  }
}

}  // namespace velk_speller
