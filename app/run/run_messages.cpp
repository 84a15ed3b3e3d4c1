// run_messages.cpp - the reports' sentences.
#include "run_messages.h"

#include "path_run.h"
#include "stale_indexes.h"

namespace {

std::string Records(std::uint32_t count) {
  return std::to_string(count) + (count == 1 ? " Datensatz" : " Datensätze");
}

// "3 von 12 Datensätzen", the verb left to the caller.
std::string CountLine(std::uint32_t changed, std::uint32_t visited) {
  return std::to_string(changed) + " von " + std::to_string(visited) +
         (visited == 1 ? " Datensatz" : " Datensätzen");
}

std::string Quoted(const std::string& fieldName) { return "'" + fieldName + "'"; }

std::string StaleIndexLines(const std::vector<std::string>& indexes,
                            const std::string& pathField, bool afterRun) {
  return indexes.empty() ? std::string()
                         : "\n" + DescribeStaleIndexes(indexes, pathField, afterRun);
}

std::string NothingVisited(const RunSummary& summary) {
  return summary.behindLast
             ? "Kein Datensatz geändert: der aktuelle Datensatz steht schon hinter dem letzten. "
               "Ein Lauf beginnt beim aktuellen Datensatz; wählen Sie im Raster den, bei dem er "
               "beginnen soll."
             : "Kein Datensatz geändert: die Tabelle hat keinen Datensatz.";
}

std::string LeftAloneLine(const RunSummary& summary) {
  std::string text = "\n" + Records(summary.leftAlone) +
                     (summary.leftAlone == 1 ? " enthielt" : " enthielten") +
                     " den alten Pfad nicht mehr, als der Lauf " +
                     (summary.leftAlone == 1 ? "ihn" : "sie") + " sperrte, und " +
                     (summary.leftAlone == 1 ? "blieb" : "blieben") + " unverändert: Satz ";
  for (std::size_t i = 0; i < summary.firstLeftAlone.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(summary.firstLeftAlone[i]);
  }
  if (summary.leftAlone > summary.firstLeftAlone.size()) text += " …";
  return text + ".";
}

}  // namespace

std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to) {
  std::string line = "Satz " + std::to_string(recno) + ": ";
  line.append(from);
  line += " -> ";
  line.append(to);
  return line;
}

std::string DescribeSummary(const RunSummary& summary) {
  std::string text = summary.visited == 0
                         ? NothingVisited(summary)
                         : CountLine(summary.changed, summary.visited) + " geändert.";
  if (summary.leftAlone > 0) text += LeftAloneLine(summary);
  text += summary.logFile.empty() ? "\nKeine Änderung, kein Protokoll."
                                  : "\nProtokoll: " + summary.logFile;
  return text + StaleIndexLines(summary.staleIndexes, summary.pathField, true);
}

std::string DescribeForecast(const ForecastResult& forecast) {
  return CountLine(forecast.changing, forecast.visited) +
         (forecast.changing == 1 ? " würde" : " würden") + " geändert werden." +
         "\nProbelauf: nichts geschrieben, kein Protokoll." +
         StaleIndexLines(forecast.changing > 0 ? forecast.staleIndexes
                                               : std::vector<std::string>{},
                         forecast.pathField, false);
}

std::string DescribeRefusal(const ForecastResult& forecast) {
  std::string text = "Nichts wurde geändert: " + Records(forecast.refused) +
                     (forecast.refused == 1 ? " bekäme" : " bekämen") +
                     " einen Pfad, den das Feld " + Quoted(forecast.pathField) +
                     " nicht speichern kann:";
  for (const auto& [recno, reason] : forecast.firstRefusals) {
    text += "\nDatensatz " + std::to_string(recno) + ": " + reason + ".";
  }
  if (forecast.refused > forecast.firstRefusals.size()) {
    text += "\nund " + std::to_string(forecast.refused - forecast.firstRefusals.size()) +
            " weitere.";
  }
  return text + StaleIndexLines(forecast.staleIndexes, forecast.pathField, false);
}

std::string DescribeStop(const RunSummary& soFar) {
  if (soFar.changed == 0) {
    return "Der Lauf hat angehalten, bevor er einen Datensatz geändert hat (Protokoll: " +
           soFar.logFile + ")";
  }
  return "Der Lauf hat angehalten, nachdem er " + Records(soFar.changed) +
         " geändert hat; das Protokoll " + soFar.logFile + " nennt jeden davon";
}
