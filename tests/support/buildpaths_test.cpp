// The paths of the source and build trees that tests read, found at run time.
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <stdexcept>
#include <string>

namespace
{
std::string messageOf(const std::string_view name)
{
  try
  {
    (void)testsupport::buildPath(name);
  }
  catch(const std::runtime_error& error)
  {
    return error.what();
  }
  return "no error";
}

TEST(BuildPaths, GivesTheTreesOfThisBuild)
{
  // the folders of the build the program was made in, whichever clone that is
  const auto build = testsupport::buildPath("QE_BUILD_DIR");
  EXPECT_TRUE(std::filesystem::is_regular_file(build / "testpaths.txt"));
  EXPECT_EQ(build / "tests" / "support", std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_TRUE(std::filesystem::is_regular_file(testsupport::buildPath("QE_SHADER_DIR") / "ui.vert"));
  EXPECT_TRUE(
    std::filesystem::is_regular_file(testsupport::buildPath("QE_SOURCE_DIR") / "tests" / "support" / "buildpaths.cpp"));
}

TEST(BuildPaths, AnUnknownNameIsToldWithTheFile)
{
  const auto file = (testsupport::buildPath("QE_BUILD_DIR") / "testpaths.txt").string();
  EXPECT_EQ(
    messageOf("QE_NO_SUCH_DIR"), file + " names no path QE_NO_SUCH_DIR (CMake: qe_test_path(QE_NO_SUCH_DIR <path>))");
}

// Run by the test below from a copy of this program outside the build folder.
TEST(BuildPaths, DISABLED_LookUpTheShaders)
{
  std::cout << "message: " << messageOf("QE_SHADER_DIR") << "\n";
}

TEST(BuildPaths, AProgramOutsideTheBuildFolderIsTold)
{
  const testsupport::TemporaryFolder folder;
  const auto copy = folder.path() / "copied_test";
  std::filesystem::copy_file("/proc/self/exe", copy);
  const auto result = testsupport::runChild(
    {copy, {"--gtest_filter=BuildPaths.DISABLED_LookUpTheShaders", "--gtest_also_run_disabled_tests"}, folder.path(),
      {}, folder.path() / "output.txt"});
  EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
  EXPECT_NE(result.output.find("message: no testpaths.txt in " + folder.path().string() +
                               " or a folder above it: run the test program where the build made it\n"),
    std::string::npos)
    << result.output;
}
} // namespace
