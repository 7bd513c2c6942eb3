// search-limits.h: the limits of a suggestion search, as the front ends set
// them, with the interactive defaults.
#ifndef VELK_WORDCHECK_SEARCH_LIMITS_H
#define VELK_WORDCHECK_SEARCH_LIMITS_H

#include <cstdint>

namespace velk_speller {

// Interactive defaults: ten suggestions, found within half a second of
// processor time per search, with no weight limit and no beam. The values
// "--queue-limit none --weight-limit none --beam none --time-cutoff none"
// of velk-speller lift every limit.
constexpr uint64_t kDefaultQueueLimit = 10;
constexpr float kDefaultWeightLimit = -1.0f;
constexpr float kDefaultBeam = -1.0f;
constexpr float kDefaultTimeCutoffSeconds = 0.5f;

// At most this many analyses of one word (and of each suggestion, when
// suggestions are analysed); 0: no bound. The most ambiguous words of a
// real analyser have tens or a few hundred analyses, so a thousand cuts
// none of them, while a transducer whose ambiguity grows with the length of
// the word (two readings per letter: 2^24 analyses of a 24-letter word)
// would otherwise fill memory; a thousand lines is still a readable answer.
constexpr uint64_t kDefaultAnalysisLimit = 1000;

struct SearchLimits {
  uint64_t queue_limit = kDefaultQueueLimit;
  float weight_limit = kDefaultWeightLimit;
  float beam = kDefaultBeam;
  float time_cutoff = kDefaultTimeCutoffSeconds;
  uint64_t analysis_limit = kDefaultAnalysisLimit;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_SEARCH_LIMITS_H
