/*
 * Draws a button face in two steps that share no state: FaceOf picks the five colours of a state,
 * and PaintGlowFace fills and outlines a rectangle with them. The caller can change a GlowFace
 * between the two calls, since it is a plain value.
 */
#include "glow_button_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr qreal kCornerRadius = 3.0;

QBrush PartBrush(const QRectF& part, const QColor& from, const QColor& to, bool radial) {
  if (radial) {
    // The radius is half the longer side: in a part 100 wide and 12 high it is 50, so the end
    // colour is reached at the left and right edges, while the middle of the top edge is only 6/50
    // of the way there.
    QRadialGradient gradient(part.center(), qMax(part.width(), part.height()) / 2);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
  }
  QLinearGradient gradient(part.topLeft(), part.bottomLeft());
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  return gradient;
}

}  // namespace

GlowFace FaceOf(const TGlowButtonAppearance& a, GlowState state) {
  switch (state) {
    case GlowState::Hot:
      return {ToQColor(a.BorderColorHot), ToQColor(a.ColorHot), ToQColor(a.ColorHotTo),
              ToQColor(a.ColorMirrorHot), ToQColor(a.ColorMirrorHotTo)};
    case GlowState::Down:
      return {ToQColor(a.BorderColorDown), ToQColor(a.ColorDown), ToQColor(a.ColorDownTo),
              ToQColor(a.ColorMirrorDown), ToQColor(a.ColorMirrorDownTo)};
    // The disabled face keeps the normal border colour and is the only one with radial gradients.
    case GlowState::Disabled:
      return {ToQColor(a.BorderColor),           ToQColor(a.ColorDisabled),
              ToQColor(a.ColorDisabledTo),       ToQColor(a.ColorMirrorDisabled),
              ToQColor(a.ColorMirrorDisabledTo), true};
    case GlowState::Normal:
      break;
  }
  return {ToQColor(a.BorderColor), ToQColor(a.Color), ToQColor(a.ColorTo), ToQColor(a.ColorMirror),
          ToQColor(a.ColorMirrorTo)};
}

void PaintGlowFace(QPainter& painter, const QRectF& bounds, const GlowFace& face) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, so that the one-pixel outline covers whole pixels.
  const QRectF outline = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath rounded;
  rounded.addRoundedRect(outline, kCornerRadius, kCornerRadius);
  painter.setClipPath(rounded);

  QRectF mainPart = bounds;
  // With bounds 24 high from y = 0, the main part covers 0 to 12 and the mirror part 12 to 24;
  // setTop moves the top edge and leaves the bottom in place.
  mainPart.setHeight(bounds.height() / 2);
  QRectF mirrorPart = bounds;
  mirrorPart.setTop(mainPart.bottom());
  painter.fillRect(mainPart, PartBrush(mainPart, face.main, face.mainTo, face.radial));
  painter.fillRect(mirrorPart, PartBrush(mirrorPart, face.mirror, face.mirrorTo, face.radial));

  // The pen is centred on the path, so a clip to that same path would cut off the outer half of
  // the border.
  painter.setClipping(false);
  painter.setPen(QPen(face.border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rounded);
  painter.restore();
}
