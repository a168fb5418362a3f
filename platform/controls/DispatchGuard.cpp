#include "platform/controls/DispatchGuard.h"

#include <algorithm>

#include "platform/controls/Component.h"

namespace {
// The objects that own or parent Component directly.
std::vector<TComponent*> UpLinks(TComponent* Component) {
  std::vector<TComponent*> up;
  if (TComponent* owner = Component->Owner()) up.push_back(owner);
  if (TComponent* parent = Component->GetParentComponent()) up.push_back(parent);
  return up;
}

// True when Outer owns or parents Inner, directly or further up.
bool IsAbove(TComponent* Outer, TComponent* Inner) {
  std::vector<TComponent*> todo = UpLinks(Inner);
  std::vector<TComponent*> seen;
  while (!todo.empty()) {
    TComponent* next = todo.back();
    todo.pop_back();
    if (next == Outer) return true;
    if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
    seen.push_back(next);
    for (TComponent* up : UpLinks(next)) todo.push_back(up);
  }
  return false;
}
}  // namespace

TDispatchGuard::TDispatchGuard(TComponent* Component) {
  if (Component != nullptr) HoldChainOf(Component);
}

void TDispatchGuard::HoldChainOf(TComponent* Component) {
  std::vector<TComponent*> todo{Component};
  while (!todo.empty()) {
    TComponent* next = todo.back();
    todo.pop_back();
    if (std::any_of(held_.begin(), held_.end(), [next](const Held& h) { return h.object == next; })) continue;
    TObjectHold::Hold(next);
    held_.push_back({next, next->LifeToken()});
    for (TComponent* up : UpLinks(next)) todo.push_back(up);
  }
}

TDispatchGuard::~TDispatchGuard() {
  std::vector<TComponent*> released;
  for (const Held& h : held_) {
    if (h.life.expired()) continue;
    if (TObjectHold::Release(h.object)) released.push_back(h.object);
  }
  FreeReleased(std::move(released));
}

// Frees the objects deleted while held, innermost first; destroying one may destroy others it
// owns or parents, which are then skipped.
void TDispatchGuard::FreeReleased(std::vector<TComponent*> released) {
  std::vector<std::weak_ptr<void>> lives;
  for (TComponent* c : released) lives.push_back(c->LifeToken());
  for (;;) {
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < released.size(); ++i)
      if (!lives[i].expired()) waiting.push_back(i);
    if (waiting.empty()) return;
    // One that owns or parents none of the others waiting.
    auto inner = std::find_if(waiting.begin(), waiting.end(), [&](std::size_t i) {
      return std::none_of(waiting.begin(), waiting.end(),
                          [&](std::size_t j) { return j != i && IsAbove(released[i], released[j]); });
    });
    const std::size_t next = inner != waiting.end() ? *inner : waiting.front();
    TObjectHold::FreeDeferred(released[next]);
  }
}
