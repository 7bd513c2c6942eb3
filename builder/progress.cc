// progress.cc: the terminal progress bar.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace velk_build {

namespace {
// draw cuts the filled part out of a literal of 30 '#' signs, so a wider bar needs a longer
// literal as well.
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

bool Progress::on_terminal() { return isatty(STDERR_FILENO) == 1; }

void Progress::phase(const std::string& name, size_t total) {
  phase_ = name;
  total_ = total;
  last_ = {};
  update(0);
}

void Progress::update(size_t done) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // A count of zero and the full count skip the interval, so a phase shows up at once and can end
  // on its last count.
  if (done != 0 && done != total_ && now - last_ < kRedrawInterval) return;
  last_ = now;
  draw(done);
}

void Progress::draw(size_t done) {
  if (total_ == 0) {
    std::fprintf(stderr, "\r\033[K%s...", phase_.c_str());
  } else {
    // 50 of 200 gives 7.5, cut to 7; a count above the total is held at 30 below, which keeps the
    // padding width from going negative.
    int filled = static_cast<int>(kBarWidth * double(done) / double(total_));
    if (filled > kBarWidth) filled = kBarWidth;
    std::fprintf(stderr, "\r\033[K%s [%.*s%*s] %zu/%zu", phase_.c_str(), filled,
                 "##############################", kBarWidth - filled, "", done,
                 total_);
  }
  std::fflush(stderr);
}

void Progress::finish() {
  if (!enabled_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace velk_build
