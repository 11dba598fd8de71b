#pragma once

#include <QIcon>

namespace zubrelt {

// The program's icon: a 32 x 32 picture in 16 colours, a cut-out portrait
// inside a crop frame, drawn here so no binary resource has to be kept.
QIcon AppIcon();

}  // namespace zubrelt
