// message_box.h - modal message boxes with German button texts (OK, Abbrechen, Ja, Nein),
// whatever translations are installed. They are built into the library widgets_core.
#ifndef VELLAMOR_WIDGETS_MESSAGE_BOX_H
#define VELLAMOR_WIDGETS_MESSAGE_BOX_H

#include <QString>
#include <QStringList>
#include <initializer_list>

class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

// Shows a modal box owned by `owner` (the active window when null), captioned `caption`, with the
// icon of `type` (mtError: the stop icon; mtCustom: none) and the buttons in the order given;
// `defaultButton` is the one Enter presses. Returns the button the user chose; closing the box
// otherwise gives mrCancel when a cancel button is shown, else mrNone.
TModalResult MessageDlg(QWidget* owner, const QString& caption, const QString& text,
                        TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
                        TMsgDlgBtn defaultButton);

// The same box with buttons of the caller's own texts (German), in the order given, the first
// the one Enter presses; returns the index of the button chosen, -1 when the box was closed
// otherwise (Escape, the close box).
int MessageDlgChoice(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
                     const QStringList& choices);
// The same box with buttons of the caller's own texts (German, as the caller gives them), in the
// order given; `defaultButton` (an index into them) is the one Enter presses, and also what
// Escape and the close box choose. Returns the index of the button chosen.
int ChoiceDlg(QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type,
              const QStringList& buttons, int defaultButton);

#endif
