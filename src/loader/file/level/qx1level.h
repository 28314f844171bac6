// First-generation level files (".PHD", ".QXS"), normal and demo layouts.
#pragma once

#include "level.h"

namespace loader::file::level
{
class QX1Level final : public Level
{
public:
  using Level::Level;

  // readRecords(), convertTextures() and makeTextureKeys(), then drops the palette-index tiles.
  void loadFileData() override;

  // The steps of loadFileData(), which a benchmark times apart. readRecords() reads every record of the file
  // and keeps the tiles as palette indices (getTiles8()); convertTextures() turns them into m_atlases;
  // makeTextureKeys() sets the atlases' texture keys from them.
  void readRecords();
  void convertTextures();
  void makeTextureKeys();

  [[nodiscard]] const std::vector<TextureTile8>& getTiles8() const noexcept
  {
    return m_tiles8;
  }

private:
  std::vector<TextureTile8> m_tiles8;
};
} // namespace loader::file::level
