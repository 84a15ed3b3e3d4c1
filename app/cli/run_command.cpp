// run_command.cpp - the run's printing and the table set up as the window sets it up.
#include "run_command.h"

#include <utility>

#include "path_run.h"
#include "run_messages.h"
#include "table_opener.h"

namespace {

void PrintChange(std::ostream& out, const PathChange& change) {
  out << ChangeLine(change.recno, change.oldPath, change.newPath) << '\n';
}

class PrintingListener : public RunListener {
 public:
  explicit PrintingListener(std::ostream& out) : out_(out) {}
  void Saved(const SavedChange& change) override { PrintChange(out_, change.Decoded()); }

 private:
  std::ostream& out_;
};

// The forecast's lines, printed only when the run would not be refused, as the run prints none
// then: a first pass checks, a second one lists.
std::string Forecast(TAdsTable& table, const RunTexts& texts, const TIndexChoices& indexChoices,
                     std::ostream& out) {
  // The run's check of the indexes, under their shared lock: nothing is written.
  KeptIndexes indexes(table, indexChoices);
  ForecastResult check = ForecastRun(table, texts, {}, nullptr, &indexes);
  if (check.refused > 0) throw ERunRefused(table, std::move(check));
  indexes.RefuseLeavingBehind();
  ForecastResult listed = ForecastRun(
      table, texts, [&out](const PathChange& change) { PrintChange(out, change); }, nullptr,
      &indexes);
  // Another program may have changed a record between the two passes.
  if (listed.refused > 0) throw ERunRefused(table, std::move(listed));
  return DescribeForecast(listed);
}

}  // namespace

int RunFromCommandLine(const RunArguments& arguments, const TIndexChoices& indexChoices,
                       std::ostream& out) {
  TableOpener components;
  components.OpenTable(arguments.directory);
  TAdsTable& table = *components.table;
  // The window's table stands at its first record after "Prüfung"; an empty table has none.
  if (arguments.firstRecord != 1) table.SetRecNo(arguments.firstRecord);
  const RunTexts texts{arguments.oldText, arguments.newText};
  if (arguments.forecastOnly) {
    out << Forecast(table, texts, indexChoices, out) << '\n';
    return kExitSuccess;
  }
  PrintingListener listener(out);
  try {
    out << DescribeSummary(RunPathRewrite(
               table, texts, RunOptions{arguments.logFile, nullptr, indexChoices}, listener))
        << '\n';
  } catch (const ERunStopped& stop) {
    // The window's next click resumes at the table's current record; here --ab says where.
    throw Exception(ErrorBoxText(stop) + "\n" + DescribeResume(stop.SoFar()));
  }
  return kExitSuccess;
}
