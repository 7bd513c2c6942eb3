// progress.h: a progress bar with counts on standard error, drawn only when
// standard error is a terminal, so logs and pipes stay clean.
#ifndef VELK_BUILD_PROGRESS_H
#define VELK_BUILD_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace velk_build {

class Progress {
 public:
  // `enabled` false draws nothing; Progress::on_terminal() asks stderr.
  explicit Progress(bool enabled) : enabled_(enabled) {}
  static bool on_terminal();

  // Starts a phase: "reading", "determinizing" ...; total 0 draws no bar.
  void phase(const std::string& name, size_t total = 0);
  // Redraws at most a few times a second.
  void update(size_t done);
  // Clears the line.
  void finish();

 private:
  void draw(size_t done);

  bool enabled_;
  std::string phase_;
  size_t total_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace velk_build

#endif  // VELK_BUILD_PROGRESS_H
