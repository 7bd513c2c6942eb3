/*
 * Turns a line into tokens in two steps: what is not to be checked is overwritten with spaces in a
 * UTF-16 copy, then ICU's word iterator runs over that copy and the tokens are cut from the
 * untouched original at the same positions. Markup is masked first, then addresses, then
 * identifiers, because an address is found as a chunk between white space and a masked identifier
 * would break it up. The TeX and HTML passes are state machines whose state stays in the
 * tokenizer, so lines must come in document order. Last, neighbouring words are merged across
 * single hyphens.
 */
#include "text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace velk_speller {

namespace {

using icu::UnicodeString;

// A masked character becomes a space: no word goes through it, and since
// one UTF-16 unit is replaced by one, the positions of the others stay.
constexpr UChar kMasked = u' ';

std::string ToUtf8(const UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A text that ends before the prefix does is no match, because compare() clamps the range to what
// is there. The prefix has to be ASCII: strlen() counts bytes, and the comparison needs UTF-16
// units.
bool StartsWith(const UnicodeString& text, int32_t at, const char* prefix) {
  return text.compare(at, static_cast<int32_t>(strlen(prefix)),
                      UnicodeString(prefix, -1, US_INV)) == 0;
}

// The end is clamped to the text, so callers may pass i + 1 or i + 2 at the end of a line without
// checking. Both halves of a surrogate pair become spaces, which keeps units aligned but not code
// points.
void Mask(UnicodeString* text, int32_t begin, int32_t end) {
  for (int32_t i = begin; i < end && i < text->length(); ++i)
    text->setCharAt(i, kMasked);
}

// The general category "other punctuation" covers quotes, asterisks and also '/', '.' and '@'. '<'
// is a mathematical symbol in Unicode, so it needs its own test.
bool IsOpeningPunctuation(UChar32 c) {
  switch (u_charType(c)) {
    case U_START_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return true;
    default:
      return c == '<';
  }
}

bool IsWordChar(UChar32 c) { return u_isalnum(c) || c == '_'; }

// A white-space-delimited chunk that is a URL, a host name, an address with
// an "@" or a path is not prose: none of its parts is checked.
bool IsAddressOrPath(const UnicodeString& chunk) {
  // Positions found in the lower-cased copy are used only here, as lower-casing may change the
  // length; the caller masks the chunk by its own positions.
  UnicodeString lower(chunk);
  lower.toLower(icu::Locale::getRoot());
  if (lower.indexOf(UnicodeString("://", -1, US_INV)) >= 0) return true;
  int32_t start = 0;
  while (start < lower.length() &&
         IsOpeningPunctuation(lower.char32At(start)) &&
         lower.charAt(start) != '/' && lower.charAt(start) != '.')
    start = lower.moveIndex32(start, 1);
  if (StartsWith(lower, start, "www.") || StartsWith(lower, start, "mailto:"))
    return true;
  if (StartsWith(lower, start, "/") || StartsWith(lower, start, "~/") ||
      StartsWith(lower, start, "./") || StartsWith(lower, start, "../")) {
    // A path needs a letter, digit or underscore right after its first slash: "/usr" and "../src"
    // pass, while a lone "/" or "./" does not.
    int32_t after = lower.indexOf(static_cast<UChar>('/'), start) + 1;
    return after < lower.length() && IsWordChar(lower.char32At(after));
  }
  // One inner slash is ordinary prose, so "and/or" is still checked; "src/lib/x" has two and is
  // taken for a path.
  int32_t slashes = 0;
  for (int32_t i = 0; i < lower.length(); ++i) slashes += lower[i] == '/';
  if (slashes >= 2) return true;
  // The "@" needs a letter or digit on both sides, and must come after the opening punctuation.
  // "(me@host" is an address; in "@name" the "@" itself is skipped as punctuation, so at = 0 is
  // not above start = 1 and the name is checked.
  int32_t at = lower.indexOf(static_cast<UChar>('@'));
  return at > start && at + 1 < lower.length() &&
         u_isalnum(lower.char32At(at - 1)) && u_isalnum(lower.char32At(at + 1));
}

// Masks the identifiers: runs of letters, digits and underscores that hold
// an underscore.
void MaskIdentifiers(UnicodeString* text) {
  const int32_t n = text->length();
  for (int32_t i = 0; i < n;) {
    if (!IsWordChar(text->char32At(i))) {
      i = text->moveIndex32(i, 1);
      continue;
    }
    // The whole run is read before deciding, because the underscore may come late: in
    // "--time-style=TIME_STYLE" the runs "time" and "style" stay, and "TIME_STYLE" is masked.
    int32_t begin = i;
    bool underscore = false;
    while (i < n && IsWordChar(text->char32At(i))) {
      if (text->charAt(i) == '_') underscore = true;
      i = text->moveIndex32(i, 1);
    }
    if (underscore) Mask(text, begin, i);
  }
}

void MaskAddresses(UnicodeString* text) {
  const int32_t n = text->length();
  for (int32_t i = 0; i < n;) {
    while (i < n && u_isUWhiteSpace(text->char32At(i)))
      i = text->moveIndex32(i, 1);
    int32_t begin = i;
    while (i < n && !u_isUWhiteSpace(text->char32At(i)))
      i = text->moveIndex32(i, 1);
    if (i > begin && IsAddressOrPath(UnicodeString(*text, begin, i - begin)))
      Mask(text, begin, i);
  }
}

// Counts decimal digits of any script; characters such as a superscript two are in another
// category and do not make a number.
bool ContainsDigit(const UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (u_charType(text.char32At(i)) == U_DECIMAL_DIGIT_NUMBER) return true;
  return false;
}

bool ContainsAlphanumeric(const UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (u_isalnum(text.char32At(i))) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TeX: what is skipped is masked, character by character, with the state of
// open groups kept from one line to the next.

// Commands whose first N arguments are names, keys or lengths, not text.
const std::map<std::string, int>& TexNameArguments() {
  // A count below the command's full number of arguments leaves the rest as text:
  // "\textcolor{red}{words}" loses "red" and keeps "words". Names are listed without a star, since
  // the caller drops it before the lookup. A command not listed has no argument skipped.
  static const std::map<std::string, int> commands = {
      {"addtocounter", 2},
      {"addtolength", 2},
      {"autoref", 1},
      {"begin", 1},
      {"bibitem", 1},
      {"bibliography", 1},
      {"bibliographystyle", 1},
      {"cite", 1},
      {"citep", 1},
      {"citet", 1},
      {"cline", 1},
      {"color", 1},
      {"cref", 1},
      {"Cref", 1},
      {"definecolor", 3},
      {"documentclass", 1},
      {"end", 1},
      {"eqref", 1},
      {"fontsize", 2},
      {"geometry", 1},
      {"graphicspath", 1},
      {"href", 1},
      {"hspace", 1},
      {"hypersetup", 1},
      {"include", 1},
      {"includegraphics", 1},
      {"includeonly", 1},
      {"index", 1},
      {"input", 1},
      {"label", 1},
      {"linespread", 1},
      {"lstinputlisting", 1},
      {"multicolumn", 2},
      {"newcommand", 1},
      {"newenvironment", 1},
      {"nocite", 1},
      {"pagecolor", 1},
      {"pagenumbering", 1},
      {"pageref", 1},
      {"pagestyle", 1},
      {"ref", 1},
      {"renewcommand", 1},
      {"renewenvironment", 1},
      {"selectlanguage", 1},
      {"setcounter", 2},
      {"setlength", 2},
      {"textcolor", 1},
      {"thispagestyle", 1},
      {"url", 1},
      {"usepackage", 1},
      {"vspace", 1},
  };
  return commands;
}

// Environments whose bodies are not prose.
const std::set<std::string>& TexSkippedEnvironments() {
  // Starred forms are listed separately here, because the name is compared as it was read between
  // the braces of \begin, star included.
  static const std::set<std::string> environments = {
      "align",       "align*",    "alignat",     "alignat*", "comment",
      "displaymath", "eqnarray",  "eqnarray*",   "equation", "equation*",
      "gather",      "gather*",   "lstlisting",  "math",     "minted",
      "multline",    "multline*", "tikzpicture", "verbatim", "verbatim*",
  };
  return environments;
}

// mode says which of the fields below are in use. kMath, kGroup, kEnvironment and kVerb carry on
// into the next line until their own end is found.
struct TexState {
  enum Mode { kText, kMath, kGroup, kEnvironment, kVerb } mode = kText;
  std::string closing;       // kMath: "$", "$$", "\\)" or "\\]"
  int depth = 0;             // kGroup: open braces
  std::string environment;   // kEnvironment: its name
  UChar verb_delimiter = 0;  // kVerb
  // After a command: brace groups still to skip, and whether an optional
  // [...] may come.
  int arguments = 0;
  bool after_command = false;
  bool begin_pending = false;  // the group read is \begin's environment
  std::string group_text;      // what a skipped group holds (\begin's name)
};

// Narrows each unit to a char, so the range must hold ASCII; the one caller passes a run of the
// letters a-z and A-Z.
std::string Ascii(const UnicodeString& text, int32_t begin, int32_t end) {
  std::string out;
  for (int32_t i = begin; i < end; ++i) out += static_cast<char>(text[i]);
  return out;
}

void MaskTex(UnicodeString* text, TexState* s) {
  const int32_t n = text->length();
  int32_t i = 0;
  // Looking ahead past the end gives 0, which equals none of the characters tested for, so the
  // lookahead needs no bounds check of its own.
  auto at = [&](int32_t k) -> UChar { return k < n ? text->charAt(k) : 0; };
  while (i < n) {
    const UChar c = text->charAt(i);
    switch (s->mode) {
      case TexState::kMath:
        // The closing mark is tested before the backslash rule below; otherwise the backslash of
        // "\)" would be taken for an escape and the formula would run on.
        if (StartsWith(*text, i, s->closing.c_str())) {
          Mask(text, i, i + static_cast<int32_t>(s->closing.size()));
          i += static_cast<int32_t>(s->closing.size());
          s->mode = TexState::kText;
        } else {
          Mask(text, i, i + 1);
          i += (c == '\\' && i + 1 < n) ? 1 : 0;  // \$ does not close
          Mask(text, i, i + 1);
          ++i;
        }
        continue;
      case TexState::kVerb:
        Mask(text, i, i + 1);
        if (c == s->verb_delimiter) s->mode = TexState::kText;
        ++i;
        continue;
      case TexState::kEnvironment: {
        // Looks for the end of this one environment by name, so an inner \begin{aligned} ...
        // \end{aligned} within "equation" is passed over as part of the body.
        const std::string end = "\\end{" + s->environment + "}";
        if (StartsWith(*text, i, end.c_str())) {
          Mask(text, i, i + static_cast<int32_t>(end.size()));
          i += static_cast<int32_t>(end.size());
          s->mode = TexState::kText;
        } else {
          Mask(text, i, i + 1);
          ++i;
        }
        continue;
      }
      case TexState::kGroup:
        if (c == '{') ++s->depth;
        if (c == '}') --s->depth;
        // The depth has already been changed for this brace, so the outer '}' brings it to 0 and
        // is not collected: "{align*}" gives "align*".
        if (s->depth > 0 && c != '{') s->group_text += static_cast<char>(c);
        Mask(text, i, i + 1);
        ++i;
        if (s->depth == 0) {
          s->mode = TexState::kText;
          // Only the first group after \begin names the environment. A name that is not in the
          // set, such as "itemize", leaves the mode at kText and its body is checked.
          if (s->begin_pending) {
            s->begin_pending = false;
            if (TexSkippedEnvironments().count(s->group_text)) {
              s->mode = TexState::kEnvironment;
              s->environment = s->group_text;
            }
          }
        }
        continue;
      case TexState::kText:
        break;
    }
    // Still set when a line ends right after a command, so an argument that opens on the next line
    // is recognised too. Blanks are passed over; a '{' with no arguments left to skip falls
    // through and its contents are read as text.
    if (s->after_command) {
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == '[') {
        int32_t close = text->indexOf(static_cast<UChar>(']'), i);
        int32_t stop = close < 0 ? n : close + 1;
        Mask(text, i, stop);
        i = stop;
        continue;
      }
      if (c == '{' && s->arguments > 0) {
        --s->arguments;
        s->mode = TexState::kGroup;
        s->depth = 0;
        s->group_text.clear();
        continue;  // the group state counts this brace
      }
      s->after_command = false;
      s->begin_pending = false;
    }
    if (c == '%') {
      Mask(text, i, n);
      break;
    }
    if (c == '$') {
      s->mode = TexState::kMath;
      s->closing = at(i + 1) == '$' ? "$$" : "$";
      Mask(text, i, i + static_cast<int32_t>(s->closing.size()));
      i += static_cast<int32_t>(s->closing.size());
      continue;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    const UChar next = at(i + 1);
    if (next == '(' || next == '[') {
      s->mode = TexState::kMath;
      s->closing = next == '(' ? "\\)" : "\\]";
      Mask(text, i, i + 2);
      i += 2;
      continue;
    }
    int32_t end = i + 1;
    while (end < n && ((at(end) >= 'a' && at(end) <= 'z') ||
                       (at(end) >= 'A' && at(end) <= 'Z')))
      ++end;
    // Taking both characters at once keeps "\%" from starting a comment and "\$" from starting
    // math. A backslash that ends the line is masked alone, and i then passes n, which ends the
    // loop.
    if (end == i + 1) {  // \\, \%, \& ...: one character
      Mask(text, i, std::min(n, i + 2));
      i += 2;
      continue;
    }
    const std::string name = Ascii(*text, i + 1, end);
    if (at(end) == '*') ++end;
    Mask(text, i, end);
    i = end;
    // Whatever character follows \verb is the delimiter: in "\verb|a_b|" the bar opens and the
    // next bar closes. The star of "\verb*" was consumed above, so it is not mistaken for it.
    if (name == "verb" && i < n) {
      s->mode = TexState::kVerb;
      s->verb_delimiter = text->charAt(i);
      Mask(text, i, i + 1);
      ++i;
      continue;
    }
    auto found = TexNameArguments().find(name);
    s->arguments = found == TexNameArguments().end() ? 0 : found->second;
    s->after_command = true;
    s->begin_pending = name == "begin";
  }
}

// ---------------------------------------------------------------------------
// HTML

struct HtmlState {
  enum Mode { kText, kTag, kComment, kRawText } mode = kText;
  std::string raw_element;  // kRawText: "script" or "style"
  std::string tag_name;     // while in a tag
};

void MaskHtml(UnicodeString* text, HtmlState* s) {
  const int32_t n = text->length();
  for (int32_t i = 0; i < n;) {
    const UChar c = text->charAt(i);
    switch (s->mode) {
      case HtmlState::kComment:
        if (StartsWith(*text, i, "-->")) {
          Mask(text, i, i + 3);
          i += 3;
          s->mode = HtmlState::kText;
        } else {
          Mask(text, i, i + 1);
          ++i;
        }
        continue;
      case HtmlState::kTag:
        Mask(text, i, i + 1);
        ++i;
        if (c == '>') {
          std::string name = s->tag_name;
          s->mode = (name == "script" || name == "style") ? HtmlState::kRawText
                                                          : HtmlState::kText;
          s->raw_element = name;
        } else if (s->tag_name.size() < 16 && u_isalnum(c)) {
          s->tag_name += static_cast<char>(u_tolower(c));
        } else if (!s->tag_name.empty()) {
          s->tag_name += ' ';  // the name has ended
        }
        continue;
      case HtmlState::kRawText: {
        // Within raw text a '<' means nothing unless the element's closing tag starts there, in
        // upper or lower case. The '<' is then masked below, and the tag state reads on to the
        // '>'.
        const std::string close = "</" + s->raw_element;
        UnicodeString lower(*text, i, static_cast<int32_t>(close.size()));
        lower.toLower(icu::Locale::getRoot());
        if (lower == UnicodeString(close.c_str(), -1, US_INV)) {
          s->mode = HtmlState::kTag;
          s->tag_name = "/";  // a closing tag opens no raw text
        }
        Mask(text, i, i + 1);
        ++i;
        continue;
      }
      case HtmlState::kText:
        break;
    }
    // Must come before the test for a plain '<', or the comment would be read as a tag and end at
    // the first '>' inside it.
    if (StartsWith(*text, i, "<!--")) {
      s->mode = HtmlState::kComment;
      Mask(text, i, i + 4);
      i += 4;
    } else if (c == '<') {
      s->mode = HtmlState::kTag;
      s->tag_name.clear();
      Mask(text, i, i + 1);
      ++i;
    } else if (c == '&') {
      // Without a name and a final ';' the '&' is left as text, so "AT&T" keeps its letters. The
      // scan stops 12 units from the '&', so a long run of letters is not searched to its end.
      int32_t end = i + 1;
      while (end < n && end - i < 12 &&
             (u_isalnum(text->charAt(end)) || text->charAt(end) == '#'))
        ++end;
      if (end < n && end > i + 1 && text->charAt(end) == ';') {
        Mask(text, i, end + 1);
        i = end + 1;
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
}

// Takes the unmasked text, whose positions agree with the masked one. The kind is a first guess
// from the digits; Split refines it for dotted and hyphenated tokens.
Token MakeToken(const UnicodeString& original, int32_t begin, int32_t end,
                size_t offset) {
  Token token;
  UnicodeString piece(original, begin, end - begin);
  token.text = ToUtf8(piece);
  token.offset = offset;
  token.kind = ContainsDigit(piece) ? TokenKind::kNumber : TokenKind::kWord;
  return token;
}

}  // namespace

struct Tokenizer::Impl {
  std::unique_ptr<icu::BreakIterator> words;
  Markup markup = Markup::kNone;
  TexState tex;
  HtmlState html;
};

Tokenizer::Tokenizer(const std::string& locale) : impl_(new Impl) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->words.reset(icu::BreakIterator::createWordInstance(
      icu::Locale(IcuLocaleName(locale).c_str()), status));
  // Without rules for the asked locale the root rules are used. If those cannot be had either,
  // Split returns no tokens.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    impl_->words.reset(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  }
}

// Defined here, where Impl is complete; the header only declares it, and unique_ptr needs the full
// type to delete it.
Tokenizer::~Tokenizer() = default;

void Tokenizer::SetMarkup(Markup markup) {
  impl_->markup = markup;
  impl_->tex = TexState();
  impl_->html = HtmlState();
}

Markup Tokenizer::markup() const { return impl_->markup; }

std::vector<Token> Tokenizer::Split(const std::string& line) {
  std::vector<Token> tokens;
  if (!impl_->words) return tokens;
  const UnicodeString original =
      UnicodeString::fromUTF8(icu::StringPiece(line));
  UnicodeString text(original);
  if (impl_->markup == Markup::kTex) MaskTex(&text, &impl_->tex);
  if (impl_->markup == Markup::kHtml) MaskHtml(&text, &impl_->html);
  MaskAddresses(&text);
  MaskIdentifiers(&text);

  icu::BreakIterator& words = *impl_->words;
  // The iterator refers to this string instead of taking a copy, so the masking has to be finished
  // before this call and the text left alone while the loop runs.
  words.setText(text);
  int32_t counted_units = 0;  // characters are counted up to here
  size_t counted_chars = 0;
  // Keeps a running count so that a line is counted once; the positions passed must not decrease.
  // It counts in the original, because a masked surrogate pair is two spaces there where it was
  // one character. With an emoji and a space before "ok", unit 3 gives offset 2.
  auto offset_of = [&](int32_t unit) {
    counted_chars += original.countChar32(counted_units, unit - counted_units);
    counted_units = unit;
    return counted_chars;
  };
  // Word segments as [begin, end) units, with their tokens.
  struct Segment {
    int32_t begin, end;
    Token token;
  };
  std::vector<Segment> segments;
  int32_t begin = words.first();
  for (int32_t end = words.next(); end != icu::BreakIterator::DONE;
       begin = end, end = words.next()) {
    // A status below this limit marks spaces and punctuation, hyphens among them. They are dropped
    // here, and the hyphen rule below looks at the text again.
    if (words.getRuleStatus() < UBRK_WORD_NONE_LIMIT) continue;
    if (!ContainsAlphanumeric(UnicodeString(text, begin, end - begin)))
      continue;
    Segment seg{begin, end, MakeToken(original, begin, end, offset_of(begin))};
    if (words.getRuleStatus() < UBRK_WORD_NUMBER_LIMIT)
      seg.token.kind = TokenKind::kNumber;
    seg.token.dot_follows = end < text.length() && text.charAt(end) == '.';
    // Letters joined by dots: the parts are the runs between the dots.
    if (seg.token.kind == TokenKind::kWord &&
        UnicodeString(text, begin, end - begin).indexOf(u'.') >= 0) {
      seg.token.kind = TokenKind::kDotted;
      int32_t part = begin;
      for (int32_t k = begin; k <= end; ++k) {
        if (k < end && text.charAt(k) != '.') continue;
        if (k > part) {
          Token p = MakeToken(original, part, k, 0);
          p.offset =
              seg.token.offset +
              static_cast<size_t>(original.countChar32(begin, part - begin));
          p.dot_follows = k < text.length() && text.charAt(k) == '.';
          seg.token.parts.push_back(p);
        }
        part = k + 1;
      }
    }
    segments.push_back(std::move(seg));
  }
  // Words joined by single hyphens become one hyphenated token.
  for (size_t k = 0; k < segments.size(); ++k) {
    Segment& seg = segments[k];
    size_t last = k;
    // Exactly one unit, a hyphen, may lie between two segments: "well-known" has [0, 4) and [5,
    // 10). In "a--b" the gap is two units, so the words stay apart.
    while (last + 1 < segments.size() &&
           segments[last].end + 1 == segments[last + 1].begin &&
           (text.charAt(segments[last].end) == '-' ||
            text.charAt(segments[last].end) == 0x2010))
      ++last;
    if (last == k) {
      tokens.push_back(std::move(seg.token));
      continue;
    }
    Token joined =
        MakeToken(original, seg.begin, segments[last].end, seg.token.offset);
    // Replaces the guess of MakeToken, which calls "10-year" a number for its digits. Now
    // "2019-2020" stays a number, while one part that is not a number, as "year", makes the whole
    // hyphenated.
    joined.kind = TokenKind::kNumber;
    for (size_t m = k; m <= last; ++m) {
      if (segments[m].token.kind != TokenKind::kNumber)
        joined.kind = TokenKind::kHyphenated;
      // A dotted part keeps its own parts, so tokens can nest two levels deep.
      joined.parts.push_back(std::move(segments[m].token));
    }
    joined.dot_follows = joined.parts.back().dot_follows;
    tokens.push_back(std::move(joined));
    k = last;
  }
  return tokens;
}

}  // namespace velk_speller
