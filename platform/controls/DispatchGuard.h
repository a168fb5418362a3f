#pragma once
// TDispatchGuard keeps a component whole while one of its handlers runs: it holds the component,
// every owner above it and every parent above it (see TObjectHold), so a handler may free its
// own component, its form or its parent and still return through code that uses them. Whatever
// was deleted meanwhile is destroyed when the outermost guard holding it ends, inner objects
// before the ones that own or parent them.

#include <memory>
#include <vector>

class TObject;
class TComponent;

class TDispatchGuard {
 public:
  explicit TDispatchGuard(TComponent* Component);
  ~TDispatchGuard();
  TDispatchGuard(const TDispatchGuard&) = delete;
  TDispatchGuard& operator=(const TDispatchGuard&) = delete;

 private:
  struct Held {
    TComponent* object;
    std::weak_ptr<void> life;  // an object held here may still be torn down by a destructor
  };
  void HoldChainOf(TComponent* Component);
  void FreeReleased(std::vector<TComponent*> released);

  std::vector<Held> held_;
};
