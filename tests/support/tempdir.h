// An empty scratch folder for one test, safe when ctest runs tests in parallel.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace testsupport
{
// TempDir()/name/<suite>.<test>-<pid>, emptied and created; the test name and process id keep
// tests that share a fixture (each in its own ctest process) out of each other's way.
inline std::filesystem::path freshTempDir(const std::string& name)
{
  std::string leaf = std::to_string(::getpid());
  if(const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    leaf = std::string{info->test_suite_name()} + "." + info->name() + "-" + leaf;
  auto dir = std::filesystem::path{::testing::TempDir()} / name / leaf;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
} // namespace testsupport
