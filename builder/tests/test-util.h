// test-util.h: helpers shared by the builder tests: temporary directories,
// files, and lookups through the library.
#ifndef VELK_BUILD_TESTS_TEST_UTIL_H
#define VELK_BUILD_TESTS_TEST_UTIL_H

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "velk_ol/speller.h"

namespace velk_build {
namespace testing_util {

// A fresh directory under TMPDIR, removed with its files at the end.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/velk-build-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
  }

 private:
  std::string path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool exists(const std::string& path) {
  return std::ifstream(path).good();
}

// A transducer loaded from bytes, with lookup returning output -> weight.
class Loaded {
 public:
  explicit Loaded(const std::string& bytes)
      : buf_(bytes.begin(), bytes.end()),
        t_(new velk_ol::Transducer(buf_.data(), buf_.size())) {}
  std::map<std::string, float> lookup(const std::string& input) {
    std::vector<char> in(input.begin(), input.end());
    in.push_back('\0');
    auto q = t_->lookup(in.data());
    std::map<std::string, float> out;
    for (; !q.empty(); q.pop()) out[q.top().first] = q.top().second;
    return out;
  }
  bool accepts(const std::string& word) { return !lookup(word).empty(); }
  velk_ol::Transducer& transducer() { return *t_; }

 private:
  std::vector<char> buf_;
  std::unique_ptr<velk_ol::Transducer> t_;
};

}  // namespace testing_util
}  // namespace velk_build

#endif  // VELK_BUILD_TESTS_TEST_UTIL_H
