/*
 * Keeps the presentation times handed to a decoder that have not come out, along with the furthest
 * decoding time, the narrowest forward step and the last step of over a second. FreeUntil reads
 * all four to say how far a fill may go. Handed and Came update them as packets go in and pictures
 * come out.
 */
#include "Src/PictureBacklog.h"

#include <algorithm>

#include "Src/FFMediaUtils.h"

void TPictureBacklog::Handed(int64_t APts, int64_t ADts) {
  const int64_t dts = ADts != NoTimestamp ? ADts : APts;
  if (dts != NoTimestamp) {
    // Only forward steps count. For example, reach 2000000 then dts 4500000 is a step of 2500000,
    // over a second, so the hole becomes 2000000 to 4500000.
    if (reach_ != INT64_MIN && dts > reach_) {
      const int64_t step = SaturatedSub(dts, reach_);
      narrowest_ = std::min(narrowest_, step);
      if (step > 1000000) {
        hole_start_ = reach_;
        hole_end_ = dts;
      }
    }
    reach_ = std::max(reach_, dts);
  }
  if (APts == NoTimestamp) return;
  pending_.push_back(APts);
  // Past kMostHeld, the earliest waiting time is dropped.
  if (pending_.size() > kMostHeld) pending_.erase(std::min_element(pending_.begin(), pending_.end()));
}

void TPictureBacklog::Came(int64_t APts) {
  if (APts == NoTimestamp) {
    // A picture without a time: the earliest waiting is taken for it.
    if (!pending_.empty()) pending_.erase(std::min_element(pending_.begin(), pending_.end()));
    return;
  }
  // Every time up to the picture's own is taken as come or lost.
  std::erase_if(pending_, [APts](int64_t AWaiting) { return AWaiting <= APts; });
}

std::optional<int64_t> TPictureBacklog::FreeUntil(int64_t AHole) const {
  if (reach_ == INT64_MIN || pending_.empty()) return std::nullopt;
  int64_t first = INT64_MAX;
  for (const int64_t waiting : pending_) first = std::min(first, waiting);
  const int64_t hole = SaturatedSub(hole_end_, hole_start_);
  // A pause needs waiting pictures from before the hole's end, and a hole wider than AHole and
  // than 16 narrowest steps. A narrowest step too big to multiply counts as passed.
  const bool paused = hole_start_ != INT64_MIN && first < hole_end_ && hole > AHole &&
                      (narrowest_ > INT64_MAX / 16 || hole > 16 * narrowest_);
  if (!paused) return first;
  // The pictures waiting from before the pause are passed over; those after it still count.
  std::optional<int64_t> after;
  for (const int64_t waiting : pending_)
    if (waiting >= hole_end_) after = std::min(after.value_or(INT64_MAX), waiting);
  return after;
}
