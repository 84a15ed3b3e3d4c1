// observers.h - calling every observer in a list that the calls themselves may change.
#ifndef VELLAMOR_DATASET_OBSERVERS_H
#define VELLAMOR_DATASET_OBSERVERS_H

#include <algorithm>
#include <vector>

// Calls `call(observer)` for each observer, in order. An observer may add or remove observers
// while it is called: the list is walked in a copy, and one removed meanwhile is skipped. The
// usual single observer needs no copy.
template <typename Observer, typename Call>
void NotifyEach(const std::vector<Observer*>& observers, const Call& call) {
  if (observers.size() == 1) {
    call(observers.front());
    return;
  }
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy that is walked
  const std::vector<Observer*> walked = observers;
  for (Observer* observer : walked) {
    if (std::find(observers.begin(), observers.end(), observer) != observers.end()) call(observer);
  }
}

#endif
