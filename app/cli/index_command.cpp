// index_command.cpp - the rebuild of the indexes and its printing.
#include "index_command.h"

#include <vector>

#include "command_line.h"
#include "run_lock.h"
#include "run_messages.h"
#include "table_opener.h"

// Opens the table, takes the run lock, applies the user's choices to its indexes and rebuilds
// them, then reports from the state each index was left in. The choices must be set before
// Rebuild.
int RebuildIndexesFromCommandLine(const std::string& directory, const TIndexChoices& choices,
                                  std::ostream& out) {
  TableOpener components;
  components.OpenTable(directory);
  TAdsTable& table = *components.table;
  // Declared after `components`, so it is destroyed first, while the table it refers to still
  // exists.
  const RunLockGuard oneRunAtATime(table);
  TAdsIndexes& indexes = table.Indexes();
  if (indexes.Indexes().empty()) {
    out << "Neben der Tabelle " << table.TableFileName() << " liegt kein Clipper-Index.\n";
    return kExitSuccess;
  }
  indexes.Choose(choices);
  indexes.Rebuild();
  indexes.Close();
  std::string failures;
  for (const TIndexInfo& index : indexes.Indexes()) {
    const std::string line = DescribeRebuiltIndex(index);
    // The table's, and not built: the rebuild could not build it.
    const bool failed = index.owner == TIndexOwner::Table && !index.left &&
                        index.state != TIndexState::Kept && index.state != TIndexState::SameFile;
    if (failed) {
      // Collected, not raised at once, so that the lines of the other indexes are printed first;
      // several failures become one message, a line each.
      failures += (failures.empty() ? "" : "\n") + line;
    } else {
      out << line << '\n';
    }
  }
  if (!failures.empty()) table.RaiseError(failures);
  return kExitSuccess;
}
