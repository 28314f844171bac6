// Helpers for the level tests: fixture folders and loading saved levels.
#pragma once

#include "core/exceptions.h"
#include "loader/file/level/level.h"
#include "support/levelfile/level.h"
#include "support/tempdir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace loader::file::level::testing
{
// A fresh, empty folder for the running test.
inline std::filesystem::path fixtureDir()
{
  return testsupport::freshTempDir("levels");
}

inline std::filesystem::path saveBytes(const std::filesystem::path& path, std::vector<uint8_t> bytes)
{
  testsupport::levelfile::Writer w;
  w.bytes(bytes);
  w.save(path);
  return path;
}

// createLoader and loadFileData; fails the test when no loader comes back.
inline std::unique_ptr<Level> load(const std::filesystem::path& path, Game game = Game::Unknown)
{
  auto level = Level::createLoader(path, game);
  if(level == nullptr)
  {
    ADD_FAILURE() << "no loader for " << path;
    return nullptr;
  }
  level->loadFileData();
  return level;
}

// The message of what the call throws.
inline std::string failureOf(const std::function<void()>& call)
{
  try
  {
    call();
  }
  catch(const std::exception& e)
  {
    return e.what();
  }
  return "<no error>";
}
} // namespace loader::file::level::testing
