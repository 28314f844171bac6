// Second-generation level files (".QX2" with version word 45).
#pragma once

#include "level.h"

namespace loader::file::level
{
class QX2Level final : public Level
{
public:
  using Level::Level;

  void loadFileData() override;
};
} // namespace loader::file::level
