#pragma once

#include <QImage>

// What the head finder sees in one upright photo, in that photo's own pixels
// (y grows downwards). The finder module measures it; the session places the
// cut and checks the office's head rules from it.

namespace zubrelt {

struct HeadMeasure {
  // Frontal faces seen. The rest is measured only when exactly one was: a
  // photo with none or several cannot be placed by its head.
  int Faces = 0;
  // The face's sides across (cheek to cheek, ears left out) and its centre
  // line between them.
  double FaceLeft = 0;
  double FaceRight = 0;
  // The top of the hair against the backdrop above it, and the chin's lowest
  // point. Crown is 0 when the hair runs off the photo's top.
  double Crown = 0;
  double Chin = 0;
  // How far the chin's lowest point may lie from Chin either way, in the
  // same pixels: 0 where its edge is plain, more where the edge is weak or
  // another edge of the jaw, the neck or a beard stands nearly as well. A
  // rule on the head's share is met only if it holds all across it.
  double ChinSpread = 0;
  // The chin as cuts placed without head rules have always been trimmed
  // to, kept apart from Chin so that a better chin for the rules moves none
  // of those cuts; below 0, Chin.
  double CutChin = -1;
  // The line through the eyes' centres; below 0 when the eyes were not found.
  double EyeLine = -1;

  bool OneFace() const { return Faces == 1; }
  double FaceWidth() const { return FaceRight - FaceLeft; }
  double FaceCentre() const { return (FaceLeft + FaceRight) / 2; }
  double HeadHeight() const { return Chin - Crown; }
};

}  // namespace zubrelt
