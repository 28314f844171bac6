/*
 * Checks the headless test support. An EngineDataFolder is laid out where findEngineDataDir finds
 * it and is removed with the object. Materials build from the shipped shaders, and sound updates
 * on the null backend. Every HeadlessEngine works on the binary's one shared GL context, even
 * after a test opened and closed a window of its own.
 */
#include "audio/soundengine.h"
#include "render/material/materialmanager.h"
#include "shared/paths.h"
#include "support/testworld/headless.h"
#include "zemgl/gl/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
using namespace testsupport::testworld;

TEST(EngineDataFolderTest, TheEngineFindsTheTemporaryFolder)
{
  std::filesystem::path root;
  {
    EngineDataFolder folder;
    root = folder.root();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "shaders" / "flat.frag"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "button-icons" / "buttons.yaml"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "gameflows")) << "for the test's own game flows";
    // The search starts from the working directory, so the working directory is set to the
    // temporary root for the rest of this block.
    testsupport::ScopedWorkingDirectory current{folder.root()};
    const auto found = findEngineDataDir();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*found, folder.path()));
  }
  EXPECT_FALSE(std::filesystem::exists(root)) << "removed with the object";
}

class HeadlessEngineTest : public HeadlessTest
{
};

TEST_F(HeadlessEngineTest, MaterialsBuildFromTheShippedShadersAndSoundRunsOnTheNullDevice)
{
  auto& materials = *engine().getMaterialManager();
  EXPECT_NO_THROW((void)materials.getFlat(false, false, false));
  EXPECT_NO_THROW((void)materials.getUi());
  EXPECT_NO_THROW(engine().getSoundEngine()->update());
}

TEST_F(HeadlessEngineTest, EveryEngineSharesTheBinarysWindow)
{
  // A second engine with a different viewport still gets the same window, because sharedWindow
  // makes it only once per binary.
  const HeadlessEngine second{{320, 200}};
  EXPECT_EQ(second.getWindow().get(), engine().getWindow().get());
  EXPECT_EQ(second.getWindow().get(), sharedWindow().get());
}

TEST_F(HeadlessEngineTest, AfterAWindowOfTheTestsOwnTheNextEngineHasTheSharedContextBack)
{
  {
    // as an engine test does: its own window beside the shared one, closed at the end
    const gl::Window own{{}, {32, 32}, true};
    EXPECT_EQ(glfwGetCurrentContext(), own.getWindow());
  }
  // Making the engine calls sharedWindow, which makes the shared context current again after the
  // test's own window had taken it.
  const HeadlessEngine next;
  EXPECT_EQ(glfwGetCurrentContext(), sharedWindow()->getWindow());
  auto& materials = *next.getMaterialManager();
  EXPECT_NO_THROW((void)materials.getFlat(false, false, false)) << "shaders build in the shared context";
}
} // namespace
