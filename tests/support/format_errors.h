// format_errors.h: runs a reader and reports which format exception it threw
// (class name, message, file), so that tests can compare throw sites in
// tables and compare the stream reader with the bounded memory reader.
#ifndef VELK_TESTS_SUPPORT_FORMAT_ERRORS_H
#define VELK_TESTS_SUPPORT_FORMAT_ERRORS_H

#include <ostream>
#include <stdexcept>
#include <string>

#include "velk_ol/velk-ol.h"

namespace velk_test {

struct Thrown {
  std::string kind;  // class name, "std::out_of_range", or "none"
  std::string message;
  std::string file;
  unsigned long line = 0;
  bool operator==(const Thrown& other) const {
    return kind == other.kind && message == other.message && file == other.file;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Thrown& t) {
  return os << t.kind << " [" << t.message << "] in " << t.file;
}

// Calls `f` and classifies what it throws. Sibling classes are caught one by
// one, most specific first, so the kind is the exact class thrown.
template <class F>
Thrown catch_format(F&& f) {
  Thrown t;
  auto fill = [&t](const char* kind, const velk_ol::TrellException& e) {
    t.kind = kind;
    t.message = e.message;
    t.file = e.file;
    t.line = e.line;
  };
  try {
    f();
    t.kind = "none";
  } catch (const velk_ol::HeaderParsingException& e) {
    fill("HeaderParsingException", e);
  } catch (const velk_ol::TransducerTypeException& e) {
    fill("TransducerTypeException", e);
  } catch (const velk_ol::AlphabetParsingException& e) {
    fill("AlphabetParsingException", e);
  } catch (const velk_ol::IndexTableReadingException& e) {
    fill("IndexTableReadingException", e);
  } catch (const velk_ol::TransitionTableReadingException& e) {
    fill("TransitionTableReadingException", e);
  } catch (const velk_ol::TrellException& e) {
    fill("TrellException", e);
  } catch (const std::out_of_range& e) {
    t.kind = "std::out_of_range";
  }
  return t;
}

// What a format throw site produces: the class, its message, "velk-ol".
inline Thrown format_error(const std::string& kind,
                           const std::string& message) {
  Thrown t;
  t.kind = kind;
  t.message = message;
  t.file = "velk-ol";
  return t;
}

inline Thrown nothing_thrown() {
  Thrown t;
  t.kind = "none";
  return t;
}

}  // namespace velk_test

#endif  // VELK_TESTS_SUPPORT_FORMAT_ERRORS_H
