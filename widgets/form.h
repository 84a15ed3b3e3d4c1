// form.h - the base class of the program's windows: a top-level window whose size is its client
// area, with a border style, a place on the screen, a background colour and a font.
#ifndef VELLAMOR_WIDGETS_FORM_H
#define VELLAMOR_WIDGETS_FORM_H

#include <QColor>
#include <QWidget>

// bsSizeable: the user can resize and maximise the window. bsSingle: fixed at the size it has
// when first shown, title bar with system menu, minimise and close only (no maximise, no help).
enum class TFormBorderStyle { bsSizeable, bsSingle };
// poDesigned: shown where it was placed. poScreenCenter: centred on its screen when first shown.
enum class TPosition { poDesigned, poScreenCenter };

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)

 public:
  // A top-level window (whatever `parent` is, it stays a window of its own), invisible, sizeable,
  // placed as designed, in the platform's window colour and in Tahoma at 11 pixels, which its
  // controls inherit. Its size (resize) is the size of its client area.
  explicit TForm(QWidget* parent = nullptr);

  QColor Color() const;
  void SetColor(const QColor& color);

  // Set it before the window is first shown: the size is fixed then.
  void SetBorderStyle(TFormBorderStyle style);

  void SetPosition(TPosition position) { position_ = position; }

 signals:
  // The window has closed; when it is the form that TApplication::Run shows, the loop ends.
  void Closed();

 protected:
  // On the first show: fixes the size (bsSingle), centres (poScreenCenter) and, with no focus
  // control preset, gives the focus to the first control in tab order that takes it.
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TPosition position_ = TPosition::poDesigned;
  bool shownBefore_ = false;
};

#endif
