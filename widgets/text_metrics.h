// text_metrics.h - the height of a line of text as the design measures it: from the font's
// Windows ascent and descent (OS/2 usWinAscent and usWinDescent), which fonts such as Tahoma make
// larger than the typographic ones that Qt lays text out with.
#ifndef VELLAMOR_WIDGETS_TEXT_METRICS_H
#define VELLAMOR_WIDGETS_TEXT_METRICS_H

class QFont;

// The line height of `font` in pixels: the Windows ascent and descent, each scaled and rounded,
// but never less than Qt's own line height (also when the font has no OS/2 table).
int DesignTextHeight(const QFont& font);

#endif
