// path_run.h - the rewrite run's rules, written once for the window's "Starten" and for the
// command line, without Qt: the replacement rule, the forecast that checks every result before
// anything is written, the run itself with its count and its log, and the words that report
// them.
#ifndef VELLAMOR_APP_RUN_PATH_RUN_H
#define VELLAMOR_APP_RUN_PATH_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads_table.h"
#include "exceptions.h"

// `stored` with its leftmost occurrence of `oldText` replaced by `newText`; unchanged when
// `oldText` is empty or does not occur. Texts are UTF-8. Comparing UTF-8 bytes finds the same
// leftmost occurrence as comparing UTF-16 code units for well-formed text, case-sensitively;
// nothing is normalised.
std::string ReplaceFirstOccurrence(std::string_view stored, std::string_view oldText,
                                   std::string_view newText);

struct RunTexts {
  std::string oldText;
  std::string newText;
};
// A record whose path changes: the path before and after, as TField::AsString reads them.
struct PathChange {
  std::uint32_t recno;
  std::string oldPath;
  std::string newPath;
};

struct ForecastResult {
  std::uint32_t visited = 0;   // records from the current one to the last
  std::uint32_t changing = 0;  // of them, those whose path the run would change
  std::uint32_t refused = 0;   // of them, those whose result the field cannot store
  std::vector<std::pair<std::uint32_t, std::string>> firstRefusals;  // up to 10: recno, reason
  std::vector<std::string> staleIndexes;  // NTX files beside the table whose key names DATEI
};

// Reads the table from the current record to the last in large blocks, without locks, and
// changes nothing. The current record counts as it stands: a pending edit with its edit buffer,
// a pending new row as the last record the run visits. At the end of the table (closed tables
// included) nothing is visited. A table without the field `datei` raises the field's error.
// eachChange (may be empty) is called, in order, for every record that would change and whose
// result the field can store.
ForecastResult ForecastRun(TAdsTable& table, const RunTexts& texts,
                           const std::function<void(const PathChange&)>& eachChange = {});

struct RunOptions {
  std::string logFile;  // empty: a new file in the default place
};

// A record whose path the run changed and saved, as the path's stored bytes before and after:
// a run saves up to millions of records, and only a listener that shows them pays for their
// decoding.
class SavedChange {
 public:
  SavedChange(const TField& field, std::uint32_t recno, std::string_view oldStored,
              std::string_view newStored)
      : field_(field), recno_(recno), oldStored_(oldStored), newStored_(newStored) {}
  std::uint32_t RecNo() const { return recno_; }
  // The paths as TField::AsString reads them.
  PathChange Decoded() const;

 private:
  const TField& field_;
  std::uint32_t recno_;
  std::string_view oldStored_;
  std::string_view newStored_;
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  // A record whose path changed was saved; `change` views the run's buffers and lives only for
  // the call.
  virtual void Saved(const SavedChange& /*change*/) {}
  // After a record that another one follows, before that one. The table's controls are at rest
  // during the walk (TAdsTable::DisableControls); the window lets them catch up here and then
  // processes its paint events.
  virtual void BetweenRecords() {}
};

struct RunSummary {
  std::uint32_t visited = 0;
  std::uint32_t changed = 0;
  std::string logFile;                    // empty when no record changed (then no log exists)
  std::vector<std::string> staleIndexes;  // only when a record changed
};

// Raised before anything is written when the forecast finds results the field cannot store;
// Message() is "<table>: " + the listing: a sentence with the count, up to ten records with
// number and reason, then "und N weitere", then the indexes a run would leave stale.
class ERunRefused : public EDatabaseError {
 public:
  ERunRefused(const TAdsTable& table, ForecastResult forecast);
  const ForecastResult& Forecast() const noexcept { return forecast_; }

 private:
  ForecastResult forecast_;
};

// The run behind "Starten" and the command line, under the table's run lock (BeginRun; a second
// run on the table refuses to start, the lock is released on every way out): a pending edit's
// text still in a control goes into its field (UpdateRecord), the forecast (raises
// ERunRefused), then from
// the current record to the last each record locked, read again, replaced, saved; the log
// created right before the first changed record is saved and a line appended after each;
// refresh, stand at the end, flush the table and then the log. A failure raises and ends the
// run where it occurred (records saved before stay saved, and so do their log lines); the
// record it occurred at is left as stored and unlocked, a pending edit of the user's goes on
// with its path as it was. Every visited record is locked and posted, also when its path stays.
RunSummary RunPathRewrite(TAdsTable& table, const RunTexts& texts, const RunOptions& options,
                          RunListener& listener);

// The lines after "fertig": "3 von 12 Datensätzen geändert.", the log's place (or that there
// is none), the indexes to rebuild; one per line, no line break at the end.
std::string DescribeSummary(const RunSummary& summary);
// The lines after a forecast made on its own (the command line's --probelauf): "3 von 12
// Datensätzen würden geändert.", that nothing was written, the indexes a run would leave stale
// (when it would change a record); one per line, no line break at the end.
std::string DescribeForecast(const ForecastResult& forecast);

#endif
