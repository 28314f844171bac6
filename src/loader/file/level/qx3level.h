// Third-generation level files (".QX2"), with their samples in "MAIN.SFX".
#pragma once

#include "level.h"

namespace loader::file::level
{
class QX3Level final : public Level
{
public:
  using Level::Level;

  void loadFileData() override;
};
} // namespace loader::file::level
