// ads_table_impl.h - what TAdsTable keeps from its users: the engine's handle and the record
// buffers, shared by its implementation files (ads_table_*.cpp).
#ifndef VELLAMOR_DATASET_ADS_TABLE_IMPL_H
#define VELLAMOR_DATASET_ADS_TABLE_IMPL_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ace.h"
#include "ads_table.h"
#include "record_window.h"

struct TAdsTable::Impl {
  // Enough rows for any screen of the grid and its scrolling, a small fraction of memory even
  // for the longest records.
  static constexpr std::size_t kWindowRecords = 512;

  ADSHANDLE handle = 0;  // the open table; 0 while closed

  std::uint32_t recordLength = 0;  // bytes of a record buffer, deletion flag included
  // The current record's raw ANSI bytes as AdsGetRecord gives them; empty when there is none.
  // A move only notes the record: its bytes are read when first asked for, since a run's step
  // need not read what the next Edit reads again under the lock.
  std::string current;
  bool currentRead = false;  // `current` holds the current record's bytes (or there is none)
  // The record count last taken from the engine. Records of a shared DBF are only ever
  // appended, so every number up to it stays valid; moves beyond it take the count fresh.
  std::uint32_t knownCount = 0;
  // While editing or inserting: the record being edited and which fields were set in it.
  std::string editBuffer;
  // Edit mode before the first field is set: `current` is stale, the record's bytes as read are
  // those in editBuffer.
  bool currentInEditBuffer = false;
  // Bytes, not std::vector<bool>: a run sets them up for every record, and bits are slow to fill.
  std::vector<std::uint8_t> changed;
  // Edit mode: the engine still stands on the edited record, which it holds locked, so that Post
  // need not move it there again (a run posts every record). Any other move of the engine
  // clears it.
  bool engineOnEditedRecord = false;
  // Insert mode: the record that was current before, for Cancel.
  std::uint32_t recNoBeforeInsert = 0;
  // Insert mode after a Post that appended the record but failed later: the appended record,
  // still locked, which the next Post writes instead of appending another one.
  std::uint32_t appendedRecNo = 0;
  // Random access for data-aware controls (DisplayTextAt, IsDeletedAt) without moving the
  // current record.
  RecordWindow window{kWindowRecords};
  // The field names case-folded, in header order, for FindField; made at its first call.
  std::vector<std::string> foldedNames;

  void SetCurrent(std::string bytes) {
    current = std::move(bytes);
    currentRead = true;
  }
};

#endif
