// The failures of handlers of the converter component's posted news.

#include "Src/ConvexaNews.h"

void THandlerFailures::Keep(int ATaskIndex) {
  std::lock_guard<std::mutex> guard(FLock);
  FFailures.emplace(ATaskIndex, std::current_exception());  // the first one counts
}

void THandlerFailures::Raise(int ATaskIndex) {
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FFailures.find(ATaskIndex);
    if (it == FFailures.end()) return;
    failure = it->second;
    FFailures.erase(it);
  }
  std::rethrow_exception(failure);
}
