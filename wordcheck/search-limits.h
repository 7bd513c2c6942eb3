// search-limits.h: the limits of a suggestion search, as the front ends set
// them, with the interactive defaults.
#ifndef VELK_WORDCHECK_SEARCH_LIMITS_H
#define VELK_WORDCHECK_SEARCH_LIMITS_H

#include <cstdint>

namespace velk_speller {

// Interactive defaults: ten suggestions, found within half a second of
// processor time per search, with no weight limit and no beam. The values
// "-n none -w none -b none -t none" of velk-speller lift every limit.
constexpr uint64_t kDefaultQueueLimit = 10;
constexpr float kDefaultWeightLimit = -1.0f;
constexpr float kDefaultBeam = -1.0f;
constexpr float kDefaultTimeCutoffSeconds = 0.5f;

struct SearchLimits {
  uint64_t queue_limit = kDefaultQueueLimit;
  float weight_limit = kDefaultWeightLimit;
  float beam = kDefaultBeam;
  float time_cutoff = kDefaultTimeCutoffSeconds;
};

}  // namespace velk_speller

#endif  // VELK_WORDCHECK_SEARCH_LIMITS_H
