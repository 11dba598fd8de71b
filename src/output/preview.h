#pragma once

#include <QImage>
#include <QRect>

namespace zubrelt {

inline constexpr int kPreviewWidth = 140;
inline constexpr int kPreviewHeight = 188;

// Where a w x h picture is drawn in a cw x ch preview area: fitted, centred.
QRect PreviewRect(int w, int h, int cw = kPreviewWidth, int ch = kPreviewHeight);

// Draws a picture scaled by nearest pixel into target (the box's size);
// the rest keeps target's background.
void DrawPreview(const QImage& picture, QImage& target);

}  // namespace zubrelt
