/*
 * Answers by exact byte comparison whether a start carries the launch token.
 */
#include "session/launch.h"

#include "session/launch_token.h"

namespace zubrelt {

bool LaunchAccepted(const QByteArray& firstArgument) {
  return firstArgument == QByteArray(kLaunchToken);
}

}  // namespace zubrelt
