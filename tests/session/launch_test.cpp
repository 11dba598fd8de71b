/*
 * Checks that LaunchAccepted takes the exact bytes of the token and nothing near them.
 */
#include "session/launch.h"

#include <gtest/gtest.h>

#include "session/launch_token.h"

namespace zubrelt {
namespace {

TEST(LaunchAccepted, OnlyTheTokenItselfStartsTheTool) {
  const QByteArray token(kLaunchToken);
  EXPECT_TRUE(LaunchAccepted(token));
  // The last entry ends in a zero byte, which a C string comparison would overlook.
  for (const QByteArray& wrong : {QByteArray(), token.toUpper(), token + "x", token.left(7),
                                  QByteArray(" ") + token, token + '\0'}) {
    EXPECT_FALSE(LaunchAccepted(wrong)) << wrong.toStdString();
  }
}

}  // namespace
}  // namespace zubrelt
