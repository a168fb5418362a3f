/*
 * Keeps the process's one display in a mutex-guarded slot: Display() makes the default on first
 * use, and SetDisplay swaps in another (a new default for nullptr) and hands back the old one.
 */
#include "platform/windowing/Display.h"

#include <mutex>

namespace {
struct TDisplaySlot {
  std::mutex lock;
  std::unique_ptr<TDisplay> current;
};
TDisplaySlot& Slot() {
  // Never freed, so the slot outlives the destructors of other statics.
  static auto* slot = new TDisplaySlot;
  return *slot;
}
}  // namespace

TDisplay& Display() {
  auto& s = Slot();
  std::lock_guard lock(s.lock);
  if (!s.current) s.current = MakeDefaultDisplay();
  return *s.current;
}

std::unique_ptr<TDisplay> SetDisplay(std::unique_ptr<TDisplay> ADisplay) {
  auto& s = Slot();
  std::lock_guard lock(s.lock);
  std::unique_ptr<TDisplay> old = std::move(s.current);
  s.current = ADisplay ? std::move(ADisplay) : MakeDefaultDisplay();
  return old;
}
