// The input of the level targets: the first byte chooses the file's extension, the rest is the file.
#pragma once

#include "fuzzsupport.h"
#include "loader/file/level/level.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz
{
inline constexpr std::array<const char*, 5> LevelExtensions{".PHD", ".QXS", ".QX2", ".QX4", ".QXC"};

// The level read from the input, written as a file of the chosen extension into a fresh folder; null for an empty
// input or a file no loader takes. Throws what the loader throws for a damaged file.
[[nodiscard]] inline std::unique_ptr<loader::file::level::Level> readLevel(const std::uint8_t* data, std::size_t size)
{
  if(size == 0)
    return nullptr;
  const auto folder = freshFolder("level");
  const auto path = folder / (std::string{"LEVEL"} + LevelExtensions[data[0] % LevelExtensions.size()]);
  writeFile(path, bytesOf(data + 1, size - 1));
  auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
  if(level != nullptr)
    level->loadFileData();
  return level;
}
} // namespace fuzz
