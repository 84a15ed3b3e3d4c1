// index_command.cpp - the rebuild of the indexes and its printing.
#include "index_command.h"

#include <vector>

#include "ads_indexes.h"
#include "command_line.h"
#include "run_lock.h"
#include "run_messages.h"
#include "table_opener.h"

int RebuildIndexesFromCommandLine(const std::string& directory, std::ostream& out) {
  TableOpener components;
  components.OpenTable(directory);
  TAdsTable& table = *components.table;
  const RunLockGuard oneRunAtATime(table);
  TAdsIndexes indexes(table);
  if (indexes.Indexes().empty()) {
    out << "Neben der Tabelle " << table.TableFileName() << " liegt kein Clipper-Index.\n";
    return kExitSuccess;
  }
  // The indexes that the open accepted are those the rebuild builds.
  std::vector<bool> rebuilding;
  for (const TIndexInfo& index : indexes.Indexes()) {
    rebuilding.push_back(index.state != TIndexState::NotKept);
  }
  indexes.Rebuild();
  indexes.Close();
  std::string failures;
  for (std::size_t i = 0; i < indexes.Indexes().size(); ++i) {
    const TIndexInfo& index = indexes.Indexes()[i];
    const std::string line = DescribeRebuiltIndex(index);
    if (rebuilding[i] && index.state != TIndexState::Kept) {
      failures += (failures.empty() ? "" : "\n") + line;
    } else {
      out << line << '\n';
    }
  }
  if (!failures.empty()) table.RaiseError(failures);
  return kExitSuccess;
}
