// index_questions.cpp - the boxes of the indexes' questions.
#include "index_questions.h"

#include <QString>
#include <QStringList>

#include "application.h"
#include "message_box.h"

namespace {

// Turns a list of indexes into the user's choices, one box after the other. An index that only
// lacks an order gets a box with two orders and a refusal, any other a yes/no warning, and the
// answers gather in one TIndexChoices. The first refusal ends the questions and discards the
// answers given before it.
QString Text(const TIndexInfo& index, IndexQuestionKind kind) {
  return QString::fromStdString(IndexQuestion(index, kind));
}

}  // namespace

std::optional<TIndexChoices> AskAboutIndexes(QWidget* owner, const std::vector<TIndexInfo>& indexes,
                                             IndexQuestionKind kind) {
  TIndexChoices choices;
  for (const TIndexInfo& index : indexes) {
    if (index.state == TIndexState::OrderWanted) {
      const QStringList orders = {QStringLiteral("Deutsche Folge"), QStringLiteral("Bytefolge"),
                                  QStringLiteral("Nein")};
      // The result is a position in `orders`: 0 German, 1 bytes, 2 the refusal. The checks below
      // depend on that sequence.
      const int chosen =
          ChoiceDlg(owner, TApplication::Title(), Text(index, IndexQuestionKind::kOrder),
                    TMsgDlgType::mtConfirmation, orders, 2);
      if (chosen == 2) return std::nullopt;
      choices.orders.emplace_back(index.fileName,
                                  chosen == 0 ? TIndexOrder::German : TIndexOrder::Bytes);
      continue;
    }
    // Anything but mrYes counts as a refusal.
    if (MessageDlg(owner, TApplication::Title(), Text(index, kind), TMsgDlgType::mtWarning,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                   TMsgDlgBtn::mbNo) != TModalResult::mrYes) {
      return std::nullopt;
    }
    choices.leave.push_back(index.fileName);
  }
  // An empty list of indexes ends here too, with empty choices rather than nullopt.
  return choices;
}
