// velk-ol.cc: the exception types of the library and the small helpers of
// the format readers. The readers themselves are in header.cc, alphabet.cc
// and tables.cc, each written once over the sources of byte-sources.h; the
// tokenizer is in tokenizer.cc.

#include "velk_ol/velk-ol.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace velk_ol {

char* velk_strndup(const char* s, size_t n) {
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

void skip_c_string(char** cursor) { *cursor += std::strlen(*cursor) + 1; }

// ---------------------------------------------------------------------------
// Exceptions.

TrellException::TrellException(const std::string& message_text,
                               const std::string& file_name,
                               unsigned long line_number)
    : message(message_text), file(file_name), line(line_number) {}

#define VELK_OL_DEFINE_TRELL_EXCEPTION(name)                                \
  name::name(const std::string& message_text, const std::string& file_name, \
             unsigned long line_number)                                     \
      : TrellException(message_text, file_name, line_number) {}

VELK_OL_DEFINE_TRELL_EXCEPTION(HeaderParsingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(TransducerTypeException)
VELK_OL_DEFINE_TRELL_EXCEPTION(AlphabetParsingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(IndexTableReadingException)
VELK_OL_DEFINE_TRELL_EXCEPTION(TransitionTableReadingException)
#undef VELK_OL_DEFINE_TRELL_EXCEPTION

ZVelkException::ZVelkException() : message("unknown") {}
ZVelkException::ZVelkException(const std::string& message_text)
    : message(message_text) {}
const char* ZVelkException::what() { return message.c_str(); }

#define VELK_OL_DEFINE_ZVELK_EXCEPTION(name) \
  name::name(const std::string& message_text) : ZVelkException(message_text) {}

VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkZipReadingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkMetaDataParsingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkXmlParsingError)
VELK_OL_DEFINE_ZVELK_EXCEPTION(ZVelkTemporaryWritingError)
#undef VELK_OL_DEFINE_ZVELK_EXCEPTION

}  // namespace velk_ol
