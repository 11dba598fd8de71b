#pragma once

#include <QByteArray>

namespace zubrelt {

// The records application starts the tool with the launch token as its first
// argument; any difference, letter case included, is a start the tool must
// ignore. A missing argument is the empty string.
bool LaunchAccepted(const QByteArray& firstArgument);

}  // namespace zubrelt
