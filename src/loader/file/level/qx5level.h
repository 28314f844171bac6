// Fifth-generation level files (".QXC"): compressed tiles, then uncompressed
// geometry with self-describing room containers.
#pragma once

#include "level.h"

namespace loader::file::level
{
// Fifth-generation files begin with "QXC\0"; some carry the fourth
// generation's "QX4\0" instead, and both are read alike.
class QX5Level final : public Level
{
public:
  using Level::Level;

  void loadFileData() override;
};
} // namespace loader::file::level
