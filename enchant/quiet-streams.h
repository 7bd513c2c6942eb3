// quiet-streams.h: silences the process's standard output and standard
// error for a while.
//
// The library reports odd archives on standard error as it loads them, and
// a provider that Enchant loads into an editor must write nothing to the
// editor's streams. The streams are file descriptors 1 and 2 of the whole
// process, so while an object of this class lives, whatever any thread
// writes to them is lost; keep the scope to the load itself.
#ifndef VELK_ENCHANT_QUIET_STREAMS_H
#define VELK_ENCHANT_QUIET_STREAMS_H

#include <mutex>

namespace velk_enchant {

class QuietStandardStreams {
 public:
  // Flushes stdout and stderr, then points descriptors 1 and 2 at
  // /dev/null. When that cannot be done the streams are left as they are.
  // One object at a time in the process: others wait.
  QuietStandardStreams();
  // Flushes what was written meanwhile (into /dev/null) and puts the
  // descriptors back.
  ~QuietStandardStreams();
  QuietStandardStreams(const QuietStandardStreams&) = delete;
  QuietStandardStreams& operator=(const QuietStandardStreams&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  int saved_output_ = -1;
  int saved_error_ = -1;
};

}  // namespace velk_enchant

#endif  // VELK_ENCHANT_QUIET_STREAMS_H
