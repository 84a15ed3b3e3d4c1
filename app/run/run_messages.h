// run_messages.h - the words in which runs report what they did and would do, for the window and
// the command line alike.
#ifndef VELLAMOR_APP_RUN_RUN_MESSAGES_H
#define VELLAMOR_APP_RUN_RUN_MESSAGES_H

#include <cstdint>
#include <string>
#include <string_view>

struct ForecastResult;
struct RunSummary;

// "Satz 17: <from> -> <to>", one record's path before and after (no line break).
std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to);

// The lines after "fertig": "3 von 12 Datensätzen geändert.", the records left alone, the log's
// place (or that there is none), the indexes to rebuild; no line break at the end.
std::string DescribeSummary(const RunSummary& summary);
// The lines after a forecast made on its own (the command line's --probelauf): "3 von 12
// Datensätzen würden geändert werden.", that nothing was written, the indexes a run would leave
// behind (when it would change a record); no line break at the end.
std::string DescribeForecast(const ForecastResult& forecast);
// Why a run refuses to start: the count, up to ten records with number and reason, "und N
// weitere.", the indexes a run would leave behind.
std::string DescribeRefusal(const ForecastResult& forecast);
// What a run that failed had done by then: how many records it changed, its log.
std::string DescribeStop(const RunSummary& soFar);

#endif
