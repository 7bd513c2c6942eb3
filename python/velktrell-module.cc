// velktrell-module.cc: the Python module "velktrell", a small Pythonic face
// of a loaded speller archive.
//
// By default words go through the user-level checker that velk-speller and
// the Enchant provider use (a Title or UPPER word is also checked in lower
// case, suggestions come back in the word's case, and so on), so that a
// script sees what a user of the other front ends sees; Speller(path,
// raw=True) answers exactly what the library answers, as velk-speller --raw
// does.
//
// Every search runs with the interpreter's lock released, so threads with a
// speller each run in parallel. The library's objects serve one caller at a
// time, so each Speller has a mutex of its own and threads that share one
// speller take turns.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "archive-lookup.h"
#include "search-limits.h"
#include "user-checker.h"
#include "velk_ol/zvelk-metadata.h"
#include "zvelk-checker.h"

#ifndef VELK_PYTHON_VERSION
#define VELK_PYTHON_VERSION "unknown"
#endif

namespace py = pybind11;

namespace velk_python {

namespace {

// The library's queue limit is held at this value; a larger one would reach
// the search as its low 32 bits.
constexpr uint64_t kMaxQueueLimit = 2147483647;

// velktrell.AnalysisLimitWarning, made when the module is.
PyObject* analysis_limit_warning = nullptr;
PyObject* AnalysisLimitWarning() { return analysis_limit_warning; }

// A speller that could not be found or loaded: velktrell.Error with the
// message and the path (or name) it was about.
struct LoadError {
  std::string message;
  std::string path;
};

// The UTF-8 bytes of a Python str; a lone surrogate raises
// UnicodeEncodeError and an embedded NUL (which the library would take for
// the end of the text) raises ValueError.
std::string Utf8Bytes(const py::str& word, const char* what) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(word.ptr(), &size);
  if (data == nullptr) throw py::error_already_set();
  std::string bytes(data, static_cast<size_t>(size));
  if (bytes.find('\0') != std::string::npos)
    throw py::value_error(std::string(what) + " contains a NUL character");
  return bytes;
}

// The archive path of a str or os.PathLike, in the file system's encoding.
std::string PathBytes(const py::object& path) {
  py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  return std::string(encoded);
}

// A real number, as float() takes it from an int, a float or any object
// with __float__ or __index__; TypeError for anything else (a str too).
double ToDouble(const py::object& value, const char* name) {
  if (!PyNumber_Check(value.ptr()) || PyUnicode_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be a number or None");
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

// None, or a number that is neither negative nor NaN; infinity is no limit.
// The library's "no limit" value is `off`.
float OptionalLimit(const py::object& value, const char* name, float off) {
  if (value.is_none()) return off;
  const double number = ToDouble(value, name);
  if (std::isnan(number) || number < 0)
    throw py::value_error(std::string(name) + " must be None or at least 0");
  if (std::isinf(number)) return off;
  return static_cast<float>(number);
}

struct Limits {
  velk_speller::SearchLimits search;
  uint64_t cap = 0;   // entries handed back, 0: all
  bool none = false;  // limit=0: no search at all
};

// None, or a count (an int, or anything with __index__; a float raises
// TypeError) of at least 0; a count beyond `max` is `max`. Sets *none for
// None.
uint64_t OptionalCount(const py::object& value, const char* name, uint64_t max,
                       bool* none) {
  *none = value.is_none();
  if (*none) return 0;
  py::object index =
      py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  const long long count = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (count == -1 && PyErr_Occurred()) throw py::error_already_set();
  // On overflow the count reads -1.
  if (overflow < 0 || (overflow == 0 && count < 0))
    throw py::value_error(std::string(name) + " must be None or at least 0");
  return overflow > 0 ? max : std::min<uint64_t>(count, max);
}

Limits ToLimits(const py::object& limit, const py::object& max_weight,
                const py::object& beam, const py::object& time_cutoff) {
  Limits limits;
  bool unlimited = false;
  limits.cap = OptionalCount(limit, "limit", kMaxQueueLimit, &unlimited);
  limits.none = !unlimited && limits.cap == 0;
  limits.search.queue_limit = limits.cap;
  limits.search.weight_limit = OptionalLimit(max_weight, "max_weight", -1.0f);
  limits.search.beam = OptionalLimit(beam, "beam", -1.0f);
  // The library takes 0 for no time limit; here that is None.
  if (!time_cutoff.is_none() && ToDouble(time_cutoff, "time_cutoff") == 0)
    throw py::value_error("time_cutoff must be None or more than 0");
  limits.search.time_cutoff = OptionalLimit(time_cutoff, "time_cutoff", 0.0f);
  return limits;
}

// The bound on the analyses of a word (and of each suggestion): None lifts
// it, 0 asks for none. Sets *none for 0.
uint64_t AnalysisLimit(const py::object& max_analyses, bool* none) {
  bool unlimited = false;
  const uint64_t bound =
      OptionalCount(max_analyses, "max_analyses", UINT64_MAX, &unlimited);
  *none = !unlimited && bound == 0;
  return unlimited ? 0 : bound;
}

// Warns, as velk-speller notes on standard error, that the analyses of
// `word` were cut.
void WarnAnalysesCut(const std::string& word, uint64_t bound,
                     bool of_suggestions) {
  const std::string n = std::to_string(bound);
  const std::string message =
      word + ": " +
      (of_suggestions
           ? "a suggestion has more than " + n + " analyses; " + n +
                 " of each are returned"
           : "more than " + n + " analyses; " + n + " of them are returned") +
      " (max_analyses=None lifts the bound)";
  if (PyErr_WarnEx(AnalysisLimitWarning(), message.c_str(), 1) != 0)
    throw py::error_already_set();
}

py::dict LanguageTexts(const velk_ol::LanguageVersions& texts) {
  py::dict out;
  for (const auto& [language, text] : texts) out[py::str(language)] = text;
  return out;
}

}  // namespace

class Speller {
 public:
  Speller(const py::object& path, bool raw)
      : path_(PathBytes(path)), raw_(raw) {
    std::string error;
    {
      py::gil_scoped_release release;
      speller_ = velk_speller::ZVelkChecker::Load(path_, &error);
    }
    if (!speller_) throw LoadError{error, path_};
    if (!raw_) {
      user_ = std::make_unique<velk_speller::UserChecker>(
          speller_.get(), speller_->Locale(), 0);
    }
  }

  static std::unique_ptr<Speller> Find(const py::str& name_text, bool raw) {
    const std::string name = Utf8Bytes(name_text, "name");
    velk_speller::LookupResult found = velk_speller::FindArchive(
        name,
        velk_speller::DefaultSearchDirectories(std::getenv("VELKTRELL_PATH")));
    if (found.path.empty())
      throw LoadError{found.error, name + velk_speller::kArchiveSuffix};
    return std::make_unique<Speller>(py::bytes(found.path), raw);
  }

  bool Spell(const py::str& word) {
    const std::string bytes = Utf8Bytes(word, "word");
    return Searching([&] { return checker()->Spell(bytes); });
  }

  std::vector<std::pair<std::string, float>> Suggest(
      const py::str& word, const py::object& limit,
      const py::object& max_weight, const py::object& beam,
      const py::object& time_cutoff) {
    const std::string bytes = Utf8Bytes(word, "word");
    const Limits limits = ToLimits(limit, max_weight, beam, time_cutoff);
    std::vector<std::pair<std::string, float>> out;
    if (limits.none) return out;
    std::vector<velk_speller::Suggestion> found = Searching([&] {
      speller_->SetLimits(limits.search);
      return checker()->Suggest(bytes);
    });
    for (velk_speller::Suggestion& s : found) {
      if (limits.cap > 0 && out.size() == limits.cap) break;
      out.emplace_back(std::move(s.word), s.weight);
    }
    return out;
  }

  std::vector<std::pair<std::string, float>> Analyse(
      const py::str& word, const py::object& max_analyses) {
    const std::string bytes = Utf8Bytes(word, "word");
    bool none = false;
    const uint64_t bound = AnalysisLimit(max_analyses, &none);
    std::vector<std::pair<std::string, float>> out;
    if (none) return out;
    bool cut = false;
    std::vector<velk_speller::Analysis> found = Searching([&] {
      speller_->SetAnalysisLimit(bound);
      speller_->TakeAnalysisLimitReached();
      std::vector<velk_speller::Analysis> analyses = checker()->Analyse(bytes);
      cut = speller_->TakeAnalysisLimitReached();
      return analyses;
    });
    for (velk_speller::Analysis& a : found)
      out.emplace_back(std::move(a.analysis), a.weight);
    if (cut) WarnAnalysesCut(bytes, bound, false);
    return out;
  }

  std::vector<std::tuple<std::string, std::string, float>> SuggestAnalyses(
      const py::str& word, const py::object& limit,
      const py::object& max_weight, const py::object& beam,
      const py::object& time_cutoff, const py::object& max_analyses) {
    const std::string bytes = Utf8Bytes(word, "word");
    Limits limits = ToLimits(limit, max_weight, beam, time_cutoff);
    bool no_analyses = false;
    limits.search.analysis_limit = AnalysisLimit(max_analyses, &no_analyses);
    std::vector<std::tuple<std::string, std::string, float>> out;
    if (limits.none || no_analyses) return out;
    bool cut = false;
    std::vector<velk_speller::SuggestionAnalysis> found = Searching([&] {
      speller_->SetLimits(limits.search);
      speller_->TakeAnalysisLimitReached();
      std::vector<velk_speller::SuggestionAnalysis> all =
          checker()->SuggestAnalyses(bytes);
      cut = speller_->TakeAnalysisLimitReached();
      return all;
    });
    for (velk_speller::SuggestionAnalysis& s : found)
      out.emplace_back(std::move(s.word), std::move(s.analysis), s.weight);
    if (cut) WarnAnalysesCut(bytes, limits.search.analysis_limit, true);
    return out;
  }

  py::dict Metadata() const {
    const velk_ol::ZVelkTrellerInfoMetadata& info = speller_->Metadata().info;
    py::dict out;
    out["locale"] = info.locale;
    out["title"] = LanguageTexts(info.title);
    out["description"] = LanguageTexts(info.description);
    out["version"] = info.version;
    out["date"] = info.date;
    out["producer"] = info.producer;
    return out;
  }

  py::object Path() const {
    return py::module_::import("os").attr("fsdecode")(py::bytes(path_));
  }
  bool raw() const { return raw_; }

 private:
  velk_speller::WordChecker* checker() {
    return raw_ ? static_cast<velk_speller::WordChecker*>(speller_.get())
                : user_.get();
  }

  // Runs `search` without the interpreter's lock, one search of this
  // speller at a time.
  template <class Search>
  auto Searching(Search search) -> decltype(search()) {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    return search();
  }

  std::string path_;
  bool raw_;
  std::mutex mutex_;
  std::unique_ptr<velk_speller::ZVelkChecker> speller_;
  std::unique_ptr<velk_speller::UserChecker> user_;  // null when raw
};

}  // namespace velk_python

PYBIND11_MODULE(velktrell, m) {
  using velk_python::Speller;
  m.doc() =
      "Spell checking with velktrell speller archives (NAME.zvelk): is a word "
      "correct, which correct words is it likely a misspelling of (lowest "
      "weight first), what are its analyses.";
  m.attr("__version__") = VELK_PYTHON_VERSION;

  // Never destroyed: the type must outlive every module object that may
  // still raise it while the interpreter shuts down.
  static auto* error =
      new py::exception<velk_python::LoadError>(m, "Error", PyExc_Exception);
  error->doc() =
      "A speller archive could not be found or loaded. str(e) is the "
      "reason; e.path the archive (or NAME.zvelk) it was about.";
  py::register_exception_translator([](std::exception_ptr caught) {
    try {
      if (caught) std::rethrow_exception(caught);
    } catch (const velk_python::LoadError& e) {
      py::object instance = py::handle(error->ptr())(e.message);
      instance.attr("path") =
          py::module_::import("os").attr("fsdecode")(py::bytes(e.path));
      PyErr_SetObject(error->ptr(), instance.ptr());
    }
  });

  // Never destroyed either, for the same reason.
  velk_python::analysis_limit_warning = PyErr_NewExceptionWithDoc(
      "velktrell.AnalysisLimitWarning",
      "The analyses of a word, or of a suggestion, were more than "
      "max_analyses; that many were returned.",
      PyExc_UserWarning, nullptr);
  if (velk_python::analysis_limit_warning == nullptr)
    throw py::error_already_set();
  m.attr("AnalysisLimitWarning") =
      py::handle(velk_python::analysis_limit_warning);

  py::class_<Speller>(m, "Speller",
                      "A loaded speller archive. Speller(path) loads the "
                      "archive at path; raw=True answers as the library does, "
                      "without case folding.")
      .def(py::init<const py::object&, bool>(), py::arg("path"), py::kw_only(),
           py::arg("raw") = false)
      .def_static("find", &Speller::Find, py::arg("name"), py::kw_only(),
                  py::arg("raw") = false,
                  "Loads NAME.zvelk from the directories of VELKTRELL_PATH, "
                  "then the installed and build data directories, as "
                  "velk-speller -d NAME does (en_US also finds en-US.zvelk).")
      .def("spell", &Speller::Spell, py::arg("word"),
           "True when the speller accepts word.")
      .def("suggest", &Speller::Suggest, py::arg("word"), py::arg("limit") = 10,
           py::arg("max_weight") = py::none(), py::arg("beam") = py::none(),
           py::arg("time_cutoff") = py::none(),
           "[(suggestion, weight)], lowest weight first: at most limit "
           "(None: all) within max_weight and beam of the best, found "
           "within time_cutoff seconds of processor time.")
      .def("analyse", &Speller::Analyse, py::arg("word"),
           py::arg("max_analyses") = velk_speller::kDefaultAnalysisLimit,
           "[(analysis, weight)] of word, lowest weight first: at most "
           "max_analyses (None: all); a word with more gives that many and "
           "an AnalysisLimitWarning.")
      .def("suggest_analyses", &Speller::SuggestAnalyses, py::arg("word"),
           py::arg("limit") = 10, py::arg("max_weight") = py::none(),
           py::arg("beam") = py::none(), py::arg("time_cutoff") = py::none(),
           py::arg("max_analyses") = velk_speller::kDefaultAnalysisLimit,
           "[(suggestion, analysis, weight)] for the suggestions that "
           "suggest() finds with the same limits, ranked by analysis "
           "weight; at most max_analyses analyses of each suggestion, as "
           "analyse() gives them.")
      .def_property_readonly("metadata", &Speller::Metadata,
                             "The archive's index.xml: locale, title and "
                             "description (by language), version, date, "
                             "producer.")
      .def_property_readonly("path", &Speller::Path)
      .def_property_readonly("raw", &Speller::raw)
      .def("__repr__", [](const Speller& s) {
        return "<velktrell.Speller " + py::repr(s.Path()).cast<std::string>() +
               (s.raw() ? " raw>" : ">");
      });
}
