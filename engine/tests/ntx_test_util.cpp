/*
 * Builds the path tables and path lists for the index tests and changes stored paths, with the
 * index keys kept or left behind. Rewrite makes two passes: the first has the indexes check the
 * new keys of the records that would change and writes nothing, the second locks and writes the
 * planned records inside an index batch. Both passes build the new record with the same helper, so
 * checked and written bytes agree as long as the record stays the same in between. Texts come in
 * as UTF-8 and are turned into ANSI before they meet field bytes.
 */
#include "ntx_test_util.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Utf8ToAnsi(const std::string& utf8) { return dbf_test::EncodeAnsi1252(utf8); }

std::vector<UNSIGNED8> CurrentRecord(ADSHANDLE table) {
  UNSIGNED32 length = 0;
  AdsGetRecordLength(table, &length);
  std::vector<UNSIGNED8> record(length);
  if (AdsGetRecord(table, record.data(), &length) != AE_SUCCESS) record.clear();
  return record;
}

}  // namespace

dbf_test::TableDef IndexedPathTable(const std::vector<std::string>& paths) {
  dbf_test::PathTableLayout layout;
  layout.before = {{{"NAME", 'C', 8}, "R", true}};
  layout.path = {"DATEI", 'C', 40};
  layout.after = {{{"NR", 'N', 8}, "", true}, {{"DATUM", 'D', 8}, "20240115", false}};
  return dbf_test::PathTable(paths, layout);
}

std::vector<std::string> MixedPaths(int count) {
  std::vector<std::string> paths;
  char name[64];
  for (int n = 1; n <= count; ++n) {
    // The remainder picks the neighbourhood: 1 Ärzte, 2 übrig, 3 one of the two on Z:, 0 Büro.
    // Within remainder 3 they alternate by n % 8, so 3 and 11 give Ämter while 7 and 15 give Bau.
    switch (n % 4) {
      case 0:
        std::snprintf(name, sizeof name, "C:\\Daten\\Büro\\Akte %05d.pdf", n);
        break;
      case 1:
        std::snprintf(name, sizeof name, "C:\\Daten\\Ärzte\\Befund %05d.pdf", n);
        break;
      case 2:
        std::snprintf(name, sizeof name, "c:\\daten\\übrig\\rest %05d.txt", n);
        break;
      default:
        std::snprintf(name, sizeof name,
                      n % 8 == 3 ? "Z:\\Ämter\\Brief %05d" : "Z:\\Bau\\Plan %05d", n);
        break;
    }
    paths.emplace_back(name);
  }
  return paths;
}

OpenIndexes::OpenIndexes(const std::string& tablePath) : table_(tablePath) {
  code_ = table_.code();
  if (code_ == AE_SUCCESS) code_ = AdsOpenIndexesBeside(table_.handle(), &indexes_);
}

// The indexes go first: table_ is a member and is destroyed after this body, so the table object
// still exists when they are closed.
OpenIndexes::~OpenIndexes() {
  if (indexes_ != 0) AdsCloseIndexes(indexes_);
}

IndexState OpenIndexes::State(UNSIGNED32 index) const {
  IndexState s;
  char reason[2000];
  UNSIGNED16 length = sizeof reason;
  if (AdsGetIndexState(indexes_, index, &s.state, &s.collation, reason, &length) != AE_SUCCESS) {
    s.reason = "<AdsGetIndexState failed: " + LastErrorText() + ">";
    s.state = 99;
    return s;
  }
  s.reason = std::string(reason, length);
  return s;
}

namespace {

// The record with the first occurrence of from in its path replaced by to; false when the path
// does not hold from.
bool Replaced(ADSHANDLE table, const std::vector<UNSIGNED8>& record, const std::string& from,
              const std::string& to, std::vector<UNSIGNED8>* result) {
  UNSIGNED32 offset = 0;
  UNSIGNED32 width = 0;
  AdsGetFieldOffset(table, kPathField, &offset);
  AdsGetFieldLength(table, kPathField, &width);
  std::string path(record.begin() + offset, record.begin() + offset + width);
  const auto at = path.find(from);
  if (at == std::string::npos) return false;
  path.replace(at, from.size(), to);
  // Brings the text back to the field's width: a shorter path gets blanks, a longer one loses its
  // end. In the 40-byte field, replacing 8 bytes by 9 gives 41, and the last byte, a blank if the
  // path was padded, is dropped.
  path.resize(width, ' ');
  *result = record;
  std::copy(path.begin(), path.end(), result->begin() + offset);
  return true;
}

}  // namespace

std::vector<UNSIGNED32> OpenIndexes::Rewrite(const std::string& fromUtf8, const std::string& toUtf8,
                                             UNSIGNED32* failed) {
  std::vector<UNSIGNED32> changed;
  *failed = AE_SUCCESS;
  const std::string from = Utf8ToAnsi(fromUtf8);
  const std::string to = Utf8ToAnsi(toUtf8);
  const ADSHANDLE t = table_.handle();
  UNSIGNED32 count = 0;
  AdsGetRecordCount(t, &count);
  // Keeps the first failing code and tells whether this call failed, so the closing calls at the
  // end cannot cover up an earlier error.
  auto fail = [&](UNSIGNED32 rc) {
    if (*failed == AE_SUCCESS) *failed = rc;
    return rc != AE_SUCCESS;
  };
  std::vector<UNSIGNED8> after;
  // The plan: which records change, and whether every index can take their new keys.
  std::vector<UNSIGNED32> planned;
  for (UNSIGNED32 recno = 1; recno <= count; ++recno) {
    if (fail(AdsGotoRecord(t, recno))) return changed;
    const std::vector<UNSIGNED8> before = CurrentRecord(t);
    if (!Replaced(t, before, from, to, &after)) continue;
    if (fail(AdsCheckNewIndexKeys(indexes_, recno, before.data(), after.data(),
                                  static_cast<UNSIGNED32>(after.size())))) {
      return changed;
    }
    planned.push_back(recno);
  }
  // The apply: the engine replaces each written record's keys.
  if (fail(AdsBeginIndexBatch(indexes_))) return changed;
  UNSIGNED32 offset = 0;
  UNSIGNED32 width = 0;
  AdsGetFieldOffset(t, kPathField, &offset);
  AdsGetFieldLength(t, kPathField, &width);
  for (UNSIGNED32 recno : planned) {
    if (fail(AdsGotoRecord(t, recno)) || fail(AdsLockRecord(t, recno))) break;
    // Read again under the lock, since the planning pass held none; a record that no longer holds
    // the text is left out.
    if (Replaced(t, CurrentRecord(t), from, to, &after)) {
      const std::string record(after.begin(), after.end());
      if (fail(table_.SetField(kPathField, record.substr(offset, width))) ||
          fail(AdsWriteRecord(t))) {
        AdsUnlockRecord(t, recno);
        break;
      }
      changed.push_back(recno);
    }
    if (fail(AdsUnlockRecord(t, recno))) break;
  }
  // Reached after a break too, so a batch once begun is ended and the flush is still asked for
  // after a failure.
  fail(AdsEndIndexBatch(indexes_));
  fail(AdsFlushIndexes(indexes_));
  return changed;
}

void WritePathBehindIndexes(const std::string& tablePath, UNSIGNED32 recno,
                            const std::string& newPathUtf8) {
  OpenTable table(tablePath);
  ASSERT_ACE(table.code());
  ASSERT_ACE(AdsGotoRecord(table.handle(), recno));
  ASSERT_ACE(AdsLockRecord(table.handle(), recno));
  ASSERT_ACE(table.SetField(kPathField, Utf8ToAnsi(newPathUtf8)));
  ASSERT_ACE(AdsWriteRecord(table.handle()));
}
