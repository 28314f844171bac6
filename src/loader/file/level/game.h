// The game generations and editions a level file can belong to.
#pragma once

#include <cstdint>

namespace loader::file::level
{
// Chooses the reader of a level file: the generation fixes the file layout,
// the edition some details (demo layouts). Unknown makes the loader probe the
// file's generation first. Stored as 8 bits.
enum class Game : uint8_t
{
  QX1 = 0,
  QX1Demo = 1,
  QX1Sequelon = 2,
  QX2 = 3,
  QX2Demo = 4,
  QX2Gold = 5,
  QX3 = 6,
  QX3Gold = 7,
  QX4 = 8,
  QX4Demo = 9,
  QX5 = 10,
  Unknown = 11,
};
} // namespace loader::file::level
