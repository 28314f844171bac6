// Fourth-generation level files (".QX4"): compressed tiles and packed geometry.
#pragma once

#include "level.h"

namespace loader::file::level
{
class QX4Level final : public Level
{
public:
  using Level::Level;

  void loadFileData() override;
};
} // namespace loader::file::level
