// run_messages.cpp - the reports' sentences.
#include "run_messages.h"

#include <vector>

#include "path_names.h"
#include "path_run.h"

namespace {

// Builds the German report texts about runs, forecasts, refusals and indexes as plain strings,
// without writing anything itself. The Describe functions assemble a text from small helpers that
// each return one phrase or line and choose singular or plural by the count. Lines added to a text
// bring their line break in front, so an absent part leaves no blank line and no text ends in a
// break. The index lines of summary, forecast, refusal and stop all pass through DescribeIndexes
// to IndexLine, while WhyNotKept trims an index's reason for the question and refusal texts.
std::string Records(std::uint32_t count) {
  return std::to_string(count) + (count == 1 ? " Datensatz" : " Datensätze");
}

// "3 von 12 Datensätzen", the verb left to the caller.
std::string CountLine(std::uint32_t changed, std::uint32_t visited) {
  // The noun follows the second number and stands in the dative, hence "Datensätzen" here but
  // "Datensätze" in Records: 1 of 12 gives "1 von 12 Datensätzen", 1 of 1 gives "1 von 1
  // Datensatz".
  return std::to_string(changed) + " von " + std::to_string(visited) +
         (visited == 1 ? " Datensatz" : " Datensätzen");
}

std::string Quoted(const std::string& fieldName) { return "'" + fieldName + "'"; }

std::string OrderWords(TIndexOrder order) {
  switch (order) {
    case TIndexOrder::Bytes:
      return " (Bytefolge)";
    case TIndexOrder::German:
      return " (deutsche Sortierfolge)";
    case TIndexOrder::Unknown:
      break;
  }
  // An unknown order adds nothing, so the caller's sentence closes without a bracket.
  return "";
}

// The engine's reasons end without a full stop, its file errors may end with one.
std::string Sentence(std::string text) {
  // The check for empty comes first because back() on an empty string is undefined.
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

std::string IndexLine(const TIndexInfo& index, const IndexReport& report, bool changes,
                      IndexTense tense) {
  // A kept index is done here; the choices below concern only those a run does not maintain.
  if (index.state == TIndexState::Kept) {
    return "Der Index " + index.fileName +
           (tense == IndexTense::kDone ? " ist gepflegt" : " würde gepflegt") +
           OrderWords(index.order) + ".";
  }
  // An index left by choice gets a fixed sentence in place of its reason. The additions below
  // start with a semicolon, so the full stop has to wait until the end.
  std::string line = index.left ? "Der Index " + index.fileName + " bleibt, wie er ist (so gewählt)"
                                : index.reason;
  if (index.state == TIndexState::Behind && !index.left) {
    // --index-neu rebuilds, unnamed, only an index that fits no other table of the folder.
    line += "; neu aufbauen lässt er sich auch mit vellamor --index-neu \"" +
            ace::DirectoryOf(report.tableFile) + "\"" +
            (index.owner == TIndexOwner::Table ? "" : " --index " + index.fileName);
  } else if (changes && index.state != TIndexState::SameFile &&
             index.owner != TIndexOwner::OtherTable &&
             KeyNamesField(index.keyExpression, report.pathField)) {
    // This also reaches an index that is behind but was left by choice. It is skipped when no
    // record changes, when the index is the same file as another or belongs to another table, and
    // when its key does not name the path field.
    line += "; da sein Schlüssel das Feld " + Quoted(report.pathField) + " nennt, " +
            (tense == IndexTense::kDone
                 ? "muss ihn das Programm, dem er gehört, neu aufbauen"
                 : "müsste ihn das Programm, dem er gehört, nach einem Lauf neu aufbauen");
  }
  return Sentence(std::move(line));
}

// Two cases visit no record: the run started behind the last one, where choosing another start
// helps, or the table is empty.
std::string NothingVisited(const RunSummary& summary) {
  return summary.behindLast
             ? "Kein Datensatz geändert: der aktuelle Datensatz steht schon hinter dem letzten. "
               "Ein Lauf beginnt beim aktuellen Datensatz; wählen Sie im Raster den, bei dem er "
               "beginnen soll."
             : "Kein Datensatz geändert: die Tabelle hat keinen Datensatz.";
}

// `first` may hold fewer numbers than `count`; the ellipsis then shows that the list is cut.
// Numbers 3 and 7 with a count of 5 give "3, 7 …".
std::string RecordList(const std::vector<std::uint32_t>& first, std::uint32_t count) {
  std::string text;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(first[i]);
  }
  if (count > first.size()) text += " …";
  return text;
}

// Verb and pronoun must agree with the count as well as the noun, so each is chosen by `one`. The
// caller asks for this line only when the count is above zero.
std::string LeftAloneLine(const RunSummary& summary) {
  const bool one = summary.leftAlone == 1;
  return "\n" + Records(summary.leftAlone) + (one ? " enthielt" : " enthielten") +
         " den alten Pfad nicht mehr, als der Lauf " + (one ? "ihn" : "sie") + " sperrte, und " +
         (one ? "blieb" : "blieben") + " unverändert: Satz " +
         RecordList(summary.firstLeftAlone, summary.leftAlone) + ".";
}

std::string CaughtLateLine(const RunSummary& summary) {
  const bool one = summary.caughtLate == 1;
  return "\nDavon " + std::string(one ? "hatte" : "hatten") + " " + Records(summary.caughtLate) +
         " den alten Pfad erst bekommen, nachdem der Lauf " + (one ? "ihn" : "sie") +
         " gelesen hatte (ein anderes Programm hatte " + (one ? "ihn" : "sie") +
         " geändert); der Lauf hat " + (one ? "ihn" : "sie") + " danach geändert.";
}

std::string StillChangingLine(const RunSummary& summary) {
  const bool one = summary.stillChanging == 1;
  return "\n" + Records(summary.stillChanging) + (one ? " bekam" : " bekamen") +
         " während des Laufs immer wieder den alten Pfad (ein anderes Programm ändert " +
         (one ? "ihn" : "sie") + " gerade) und " + (one ? "blieb" : "blieben") +
         " unverändert: Satz " + RecordList(summary.firstStillChanging, summary.stillChanging) +
         ". Ein weiterer Lauf, wenn das andere Programm fertig ist, ändert " +
         (one ? "ihn." : "sie.");
}

}  // namespace

std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to) {
  std::string line = "Satz " + std::to_string(recno) + ": ";
  // The views are appended because operator+ for std::string does not accept a string_view before
  // C++26.
  line.append(from);
  line += " -> ";
  line.append(to);
  return line;
}

std::string DescribeIndexes(const IndexReport& report, bool changes, IndexTense tense) {
  std::string text;
  for (const TIndexInfo& index : report.indexes) {
    // The break leads each line, so the result can be added straight to a finished sentence and
    // stays empty without indexes, which DescribeStop tests for.
    text += "\n" + IndexLine(index, report, changes, tense);
  }
  return text;
}

// Cuts from the reason what the caller's sentence already says, first the advice at its end, then
// the opening that names the index. "Der Index K.NTX wird nicht gepflegt: Grund" becomes "Grund".
std::string WhyNotKept(const TIndexInfo& index) {
  constexpr std::string_view kAdvice = "; das Programm, dem er gehört, muss ihn neu aufbauen";
  std::string why = index.reason;
  if (why.size() >= kAdvice.size() && why.ends_with(kAdvice)) {
    why.erase(why.size() - kAdvice.size());
  }
  const std::string notKept = "Der Index " + index.fileName + " wird nicht gepflegt: ";
  if (why.starts_with(notKept)) return why.substr(notKept.size());
  // "Der Index <name or path> ist beschädigt: ...", "Die Datei <path> ist kein ...": the same
  // sentence about it.
  const std::size_t name = why.find(index.fileName);
  // A reason that does not mention the file has nothing to replace and is used whole.
  if (name == std::string::npos) return why;
  // Everything up to and including the file name goes, a directory in front of it too, and a
  // pronoun of the right gender takes its place: "Der Index K.NTX ist beschädigt" becomes "er ist
  // beschädigt".
  const std::string rest = why.substr(name + index.fileName.size());
  return (why.starts_with("Die Datei") ? "sie" : "er") + rest;
}

std::string IndexQuestion(const TIndexInfo& index, IndexQuestionKind kind) {
  const std::string start =
      "Der Index " + index.fileName + " kann nicht gepflegt werden: " + WhyNotKept(index) + ".";
  switch (kind) {
    case IndexQuestionKind::kStart:
      return start +
             "\n\nTrotzdem starten? Er muss danach vom Programm, dem er gehört, neu aufgebaut "
             "werden.";
    case IndexQuestionKind::kSave:
      return start +
             "\n\nTrotzdem speichern? Er muss danach vom Programm, dem er gehört, neu aufgebaut "
             "werden.";
    case IndexQuestionKind::kUndo:
      return start +
             "\n\nTrotzdem zurücknehmen? Er muss danach vom Programm, dem er gehört, neu "
             "aufgebaut werden.";
    case IndexQuestionKind::kOrder:
      // Leaves the switch for the question about the order, so that every path through the
      // function returns a text.
      break;
  }
  return start +
         "\n\nIn welcher Sortierfolge stehen seine Schlüssel? Das weiß, wer das Programm kennt, "
         "dem er gehört; in einer falschen Folge gepflegt, findet es seine Sätze nicht mehr.";
}

// One pass writes a line for each refused index and notes which options apply; each hint then
// follows once, however many indexes need it.
std::string DescribeIndexRefusal(const EIndexesNotKept& refusal) {
  std::string text = "Abgelehnt, nichts geschrieben:";
  bool order = false;
  bool unknownOwner = false;
  std::string names;
  for (const TIndexInfo& index : refusal.Indexes()) {
    text +=
        "\nDer Index " + index.fileName + " kann nicht gepflegt werden: " + WhyNotKept(index) + ".";
    order = order || index.state == TIndexState::OrderWanted;
    unknownOwner = unknownOwner || index.owner == TIndexOwner::Unknown;
    // Gathers the names, separated by blanks, for the closing hint on --index-lassen.
    names += (names.empty() ? "" : " ") + index.fileName;
  }
  if (order) {
    text +=
        "\nMit --index-ordnung NAME=deutsch oder NAME=bytes (deutsch oder bytes für alle) wird "
        "ein Index in der genannten Sortierfolge gepflegt.";
  }
  if (unknownOwner) {
    text +=
        "\nMit --index DATEI (je Index der Tabelle) werden nur die genannten Indexe "
        "gepflegt; die übrigen bleiben, wie sie sind.";
  }
  return text +
         "\nMit --index-lassen NAME bleibt ein Index, wie er ist; er muss danach vom Programm, "
         "dem er gehört, neu aufgebaut werden (hier: " +
         names + ").";
}

std::string DescribeRebuiltIndex(const TIndexInfo& index) {
  if (index.state != TIndexState::Kept) return Sentence(index.reason);
  return "Der Index " + index.fileName + " ist neu aufgebaut" + OrderWords(index.order) + ".";
}

std::string DescribeSummary(const RunSummary& summary) {
  // With no record visited, a count of "0 von 0" would explain nothing, so the reason stands in
  // its place.
  std::string text = summary.visited == 0
                         ? NothingVisited(summary)
                         : CountLine(summary.changed, summary.visited) + " geändert.";
  if (summary.caughtLate > 0) text += CaughtLateLine(summary);
  if (summary.leftAlone > 0) text += LeftAloneLine(summary);
  if (summary.stillChanging > 0) text += StillChangingLine(summary);
  // An empty log name stands for a run that changed nothing and so has no log to point to.
  text += summary.logFile.empty() ? "\nKeine Änderung, kein Protokoll."
                                  : "\nProtokoll: " + summary.logFile;
  return text + DescribeIndexes(summary.indexes, summary.changed > 0, IndexTense::kDone);
}

std::string DescribeForecast(const ForecastResult& forecast) {
  // The verb follows the changing records while the noun follows the visited ones: "1 von 12
  // Datensätzen würde geändert werden."
  return CountLine(forecast.changing, forecast.visited) +
         (forecast.changing == 1 ? " würde" : " würden") + " geändert werden." +
         "\nProbelauf: nichts geschrieben, kein Protokoll." +
         DescribeIndexes(forecast.indexes, forecast.changing > 0, IndexTense::kForecast);
}

std::string DescribeRefusal(const ForecastResult& forecast) {
  std::string text = "Nichts wurde geändert: " + Records(forecast.refused) +
                     (forecast.refused == 1 ? " bekäme" : " bekämen") +
                     " einen Pfad, den das Feld " + Quoted(forecast.pathField) +
                     " nicht speichern kann:";
  for (const auto& [recno, reason] : forecast.firstRefusals) {
    text += "\nDatensatz " + std::to_string(recno) + ": " + reason + ".";
  }
  // Only the first refusals are listed; the rest are counted. With 13 refused and 10 listed, the
  // line reads "und 3 weitere."
  if (forecast.refused > forecast.firstRefusals.size()) {
    text +=
        "\nund " + std::to_string(forecast.refused - forecast.firstRefusals.size()) + " weitere.";
  }
  // Passes true for `changes` whatever the counts, so the note on keys that name the path field is
  // not suppressed; the forecast tense keeps it conditional.
  return text + DescribeIndexes(forecast.indexes, true, IndexTense::kForecast);
}

std::string DescribeStop(const RunSummary& soFar) {
  // Both variants end without a full stop, which the last line adds only when index lines follow.
  const std::string text =
      soFar.changed == 0
          ? "Der Lauf hat angehalten, bevor er einen Datensatz geändert hat (Protokoll: " +
                soFar.logFile + ")"
          : "Der Lauf hat angehalten, nachdem er " + Records(soFar.changed) +
                " geändert hat; das Protokoll " + soFar.logFile + " nennt jeden davon";
  const std::string indexes = DescribeIndexes(soFar.indexes, soFar.changed > 0, IndexTense::kDone);
  // The error box ends a text with its full stop; lines after it need theirs here.
  return indexes.empty() ? text : text + "." + indexes;
}

std::string DescribeResume(const RunSummary& soFar) {
  // Zero means that no record is left to resume at; any other value is the record number given to
  // --ab.
  if (soFar.resumeAt == 0) {
    return "Der Lauf war beim letzten Satz angekommen; ein weiterer Lauf ist nicht nötig.";
  }
  return "Fortsetzen: derselbe Aufruf mit --ab " + std::to_string(soFar.resumeAt) +
         ", dem ersten Satz, den der Lauf nicht erledigt hat.";
}
