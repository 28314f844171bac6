// Glidos texture packs: replacement images for first-generation texture tiles.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace loader::qxx
{
// A rectangle of tile pixels, (x0, y0) inclusive to (x1, y1) exclusive, with
// x0 < x1 and y0 < y1.
//
// Its text form names image files: "(x0--x1)(y0--y1)" in decimal digits,
// followed by anything (usually the file extension), e.g. "(0--64)(0--32).png".
class Rectangle
{
public:
  // Contract: x0 < x1 and y0 < y1.
  Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  // Parses the text form; logs an error and throws "Failed to parse Glidos
  // texture coordinates" when the text is not one (including empty or
  // inverted rectangles and numbers beyond 32 bits).
  explicit Rectangle(const std::string& text);

  // The text form parsed without any message; nullopt when the text is not one.
  [[nodiscard]] static std::optional<Rectangle> tryParse(std::string_view text);

  [[nodiscard]] const glm::ivec2& getXY0() const noexcept
  {
    return m_xy0;
  }

  [[nodiscard]] const glm::ivec2& getXY1() const noexcept
  {
    return m_xy1;
  }

  // Orders by x0, then x1, then y0, then y1.
  [[nodiscard]] bool operator<(const Rectangle& rhs) const noexcept;
  [[nodiscard]] bool operator==(const Rectangle& rhs) const noexcept = default;

private:
  glm::ivec2 m_xy0;
  glm::ivec2 m_xy1;
};

// "(x0,y0)-(x1,y1)", as log messages write a rectangle.
std::ostream& operator<<(std::ostream& os, const Rectangle& rect);

// A region of one tile: the tile's texture key (32 upper-case hex digits for a
// real tile) and the rectangle.
struct TexturePart
{
  std::string tile;
  Rectangle rect;

  TexturePart(std::string tile, const Rectangle& rect);

  // Parses "<32-character key>/<rectangle text>" ("\" separates too); throws
  // "Failed to parse Glidos texture part" for any other split.
  explicit TexturePart(const std::string& text);

  // Orders by tile (byte-wise), then rectangle.
  [[nodiscard]] bool operator<(const TexturePart& rhs) const noexcept;
  [[nodiscard]] bool operator==(const TexturePart& rhs) const noexcept = default;
};

// A loaded texture pack. It has one of two layouts:
// - mapped: the folder holds "equiv.txt" and mapping files (its other ".txt"
//   files) naming per texture key a folder of rectangle-named images, which may
//   be link files ("TLNK:"); "equiv.txt" groups parts that share one image;
// - folders: no "equiv.txt"; every sub-folder named by 32 letters or digits is
//   a texture key holding rectangle-named images.
class Glidos
{
public:
  // Receives the (translated) text of one progress message.
  using StatusCallback = std::function<void(const std::string&)>;
  // Replacement image per rectangle of one tile; an empty path means the part
  // was registered as having no replacement.
  using TileMappings = std::map<Rectangle, std::filesystem::path>;

  // Reads the pack in baseDir; any error leaves as an exception and no pack
  // exists. Throws "Base path is not a directory" when baseDir is not one.
  Glidos(std::filesystem::path baseDir, const StatusCallback& statusCallback);

  // The pack's parts of the tile with this texture key (compared byte for
  // byte, so keys are case-sensitive); empty when the pack has none.
  [[nodiscard]] TileMappings getMappingsForTexture(const std::string& key) const;

  // Records that the part has no replacement, unless the pack already holds it.
  void registerUnmappedPart(const std::string& key, const Rectangle& rect);

  [[nodiscard]] const std::filesystem::path& getBaseDir() const noexcept
  {
    return m_baseDir;
  }

  // The latest last-write time of every file that was read or mapped; the
  // earliest file time for an empty pack.
  [[nodiscard]] std::filesystem::file_time_type getNewestSourceTime() const noexcept
  {
    return m_newestSourceTime;
  }

private:
  void loadFolderLayout();

  std::map<TexturePart, std::filesystem::path> m_mappings;
  std::filesystem::path m_baseDir;
  // Starts below every real file time. The file clock's zero is no such time
  // everywhere: some standard libraries put it after the present day.
  std::filesystem::file_time_type m_newestSourceTime = std::filesystem::file_time_type::min();
};
} // namespace loader::qxx
