// glow_button_painter.h - draws the face of a TAdvGlowButton: rounded corners, a main and a
// mirror part each in a gradient, and a border.
#ifndef VELLAMOR_WIDGETS_GLOW_BUTTON_PAINTER_H
#define VELLAMOR_WIDGETS_GLOW_BUTTON_PAINTER_H

#include <QColor>
#include <QRectF>

#include "adv_glow_button.h"

class QPainter;

enum class GlowState { Normal, Hot, Down, Disabled };

struct GlowFace {
  QColor border;
  QColor main, mainTo;      // upper part, top to bottom
  QColor mirror, mirrorTo;  // lower part, top to bottom
  bool radial = false;      // gradients from the centre outwards instead of top to bottom
};

// The colours `appearance` gives to `state`.
GlowFace FaceOf(const TGlowButtonAppearance& appearance, GlowState state);

// Fills `bounds` with `face`: the main part is the upper half, the mirror part the lower half,
// clipped to a rounded rectangle whose outline is drawn in the border colour.
void PaintGlowFace(QPainter& painter, const QRectF& bounds, const GlowFace& face);

#endif
