// record_window.cpp - least-recently-used buffers of records.
#include "record_window.h"

const std::string* RecordWindow::Find(std::uint32_t recno) {
  const auto found = byRecno_.find(recno);
  if (found == byRecno_.end()) return nullptr;
  byUse_.splice(byUse_.begin(), byUse_, found->second);
  return &found->second->second;
}

const std::string& RecordWindow::Store(std::uint32_t recno, std::string bytes) {
  Drop(recno);
  if (byRecno_.size() >= capacity_ && !byUse_.empty()) {
    byRecno_.erase(byUse_.back().first);
    byUse_.pop_back();
  }
  byUse_.emplace_front(recno, std::move(bytes));
  byRecno_[recno] = byUse_.begin();
  return byUse_.front().second;
}

void RecordWindow::Drop(std::uint32_t recno) {
  // Every edit drops its record; an empty map need not hash it.
  if (byRecno_.empty()) return;
  const auto found = byRecno_.find(recno);
  if (found == byRecno_.end()) return;
  byUse_.erase(found->second);
  byRecno_.erase(found);
}

void RecordWindow::Clear() {
  // Every post clears the window; an empty map's clear would still wipe all its buckets.
  if (byRecno_.empty()) return;
  byUse_.clear();
  byRecno_.clear();
}
