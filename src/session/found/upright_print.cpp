#include "session/found/upright_print.h"

#include <cmath>
#include <vector>

namespace zubrelt {

FoundPhoto PrintTurnedBy(const FoundPhoto& print, int quarterTurns) {
  const int turns = ((quarterTurns % 4) + 4) % 4;
  FoundPhoto turned = print;
  // The print's top-left corner is the one `turns` places on round the
  // corners as they lie now (top-left, top-right, bottom-right, bottom-left).
  for (std::size_t i = 0; i < 4; ++i) {
    turned.Corners[i] = print.Corners[(i + static_cast<std::size_t>(turns)) % 4];
  }
  if (turns % 2 == 1) std::swap(turned.Width, turned.Height);
  double angle = print.AngleDegrees + 90.0 * turns;
  while (angle > 180) angle -= 360;
  while (angle <= -180) angle += 360;
  turned.AngleDegrees = angle;
  return turned;
}

namespace {

bool OneFace(const std::optional<HeadMeasure>& head) { return head && head->Faces == 1; }
bool AnyFace(const std::optional<HeadMeasure>& head) { return head && head->Faces > 0; }

}  // namespace

UprightPrint UprightByFace(
    const FoundPhoto& print,
    const std::function<std::optional<HeadMeasure>(const FoundPhoto&)>& measure) {
  UprightPrint asFound{print, measure(print), 0};
  if (AnyFace(asFound.head)) return asFound;
  // Upside down first, the way a print is most often glued wrong; a
  // quarter turn only where it would make the print stand portrait, as an
  // ID print does.
  std::vector<UprightPrint> faced;
  for (const int turns : {2, 1, 3}) {
    FoundPhoto turned = PrintTurnedBy(print, turns);
    if (turns % 2 == 1 && turned.Height < turned.Width) continue;
    std::optional<HeadMeasure> head = measure(turned);
    if (AnyFace(head)) faced.push_back({turned, head, turns});
  }
  if (faced.size() == 1 && OneFace(faced.front().head)) return faced.front();
  return asFound;
}

}  // namespace zubrelt
