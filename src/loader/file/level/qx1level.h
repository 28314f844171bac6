// First-generation level files (".PHD", ".QXS"), normal and demo layouts.
#pragma once

#include "level.h"

namespace loader::file::level
{
class QX1Level final : public Level
{
public:
  using Level::Level;

  void loadFileData() override;
};
} // namespace loader::file::level
