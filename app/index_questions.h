// index_questions.h - the window's questions when a run, an undo or a save of the grid would
// leave an index of the table behind: one box per index, "Nein" the default; where the only
// obstacle is the index's order, the two orders to choose from.
#ifndef VELLAMOR_APP_INDEX_QUESTIONS_H
#define VELLAMOR_APP_INDEX_QUESTIONS_H

#include <optional>
#include <vector>

#include "ads_indexes.h"
#include "run_messages.h"

class QWidget;

// What the user chose for each index (left as it is, or kept in the order chosen), or nothing
// when the answer to any of them was "Nein". kind is kStart for a run, kSave for a save, kUndo
// for an undo.
std::optional<TIndexChoices> AskAboutIndexes(QWidget* owner, const std::vector<TIndexInfo>& indexes,
                                             IndexQuestionKind kind);

#endif
