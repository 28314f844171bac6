// The launcher tests run their windows on Qt's offscreen platform; each test brings up its own Qt application.
#include "launchertest.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
void callApplicationStartHook()
{
  if(const auto& hook = launchertest::onApplicationStart())
    hook();
}
} // namespace

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qAddPreRoutine(callApplicationStartHook);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
