// run_messages.h - the words in which runs report what they did and would do, for the window and
// the command line alike.
#ifndef VELLAMOR_APP_RUN_RUN_MESSAGES_H
#define VELLAMOR_APP_RUN_RUN_MESSAGES_H

#include <cstdint>
#include <string>
#include <string_view>

class EIndexesNotKept;
struct ForecastResult;
struct IndexReport;
struct RunSummary;
struct TIndexInfo;

// "Satz 17: <from> -> <to>", one record's path before and after (no line break).
std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to);

// Whether the index lines speak of what was done or of what a run would do.
enum class IndexTense { kDone, kForecast };
// One line per index beside the table, each after a line break (nothing without indexes): that
// it is kept (with its order, when its keys show it), or the reason why not; for one behind its
// table, that vellamor --index-neu with the table's directory builds it anew; for one the tool
// does not keep whose key names the path field, that its program must rebuild it, when records
// changed (`changes`).
std::string DescribeIndexes(const IndexReport& report, bool changes, IndexTense tense);
// Why an index cannot be kept, from its reason: the clause after "Der Index X kann nicht
// gepflegt werden: " (no full stop).
std::string WhyNotKept(const TIndexInfo& index);
// The window's question about an index that a run, a save or an undo would leave behind, or
// that needs an order named (kOrder), without its buttons.
enum class IndexQuestionKind { kStart, kSave, kUndo, kOrder };
std::string IndexQuestion(const TIndexInfo& index, IndexQuestionKind kind);
// The command line's text when a run, an undo or a forecast is refused for its indexes (exit
// code 4): each index and why, then the options that decide.
std::string DescribeIndexRefusal(const EIndexesNotKept& refusal);
// After vellamor --index-neu: "Der Index X ist neu aufgebaut (Bytefolge)." for one rebuilt, else
// the reason why it is not kept (no line break).
std::string DescribeRebuiltIndex(const TIndexInfo& index);

// The lines after "fertig": "3 von 12 Datensätzen geändert.", how many of them another program
// had changed after the plan read them, the records left alone, those still changing, the log's
// place (or that there is none), the indexes; no line break at the end.
std::string DescribeSummary(const RunSummary& summary);
// The lines after a forecast made on its own (the command line's --probelauf): "3 von 12
// Datensätzen würden geändert werden.", that nothing was written, the indexes as a run would
// find them; no line break at the end.
std::string DescribeForecast(const ForecastResult& forecast);
// Why a run refuses to start: the count, up to ten records with number and reason, "und N
// weitere.", the indexes as a run would find them.
std::string DescribeRefusal(const ForecastResult& forecast);
// What a run that failed had done by then: how many records it changed, its log, the indexes.
std::string DescribeStop(const RunSummary& soFar);
// For the command line after a stop: where a further run begins ("... mit --ab 17 ...", or that
// none is needed), without a line break.
std::string DescribeResume(const RunSummary& soFar);

#endif
