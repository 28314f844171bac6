// The texture tiles of the world geometry: one textured region per object texture of the level, re-mapped into the
// texture array of the level's atlas pages.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>

namespace loader::file
{
struct ObjectTexture;
}

namespace engine::world
{
// The level's key of an object texture, carried along unchanged except for the page bits of tileAndFlag.
struct TextureKey
{
  std::uint16_t blendingMode = 0; // 0 opaque, anything else blended
  std::uint16_t tileAndFlag = 0;  // low 12 bits: page index; top 4 bits: flags
  std::uint16_t flags = 0;
  std::int32_t keySlot = -1;

  [[nodiscard]] std::uint16_t getPage() const noexcept
  {
    return tileAndFlag & PageMask;
  }

  static constexpr std::uint16_t PageMask = 0x0FFF;

  [[nodiscard]] constexpr bool operator==(const TextureKey&) const noexcept = default;
};

// The box of the used corners of a region: corners at exactly (0, 0) are empty and left out. The minimum starts at
// the largest float and the maximum at the smallest positive normal float, so an axis whose used corners all lie at
// 0 keeps a maximum just above 0; without any used corner the box is (0, 0)-(0, 0).
struct UvBox
{
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  [[nodiscard]] static UvBox of(const std::array<glm::vec2, 4>& corners) noexcept;

  [[nodiscard]] float area() const noexcept;
};

struct AtlasTile
{
  TextureKey textureKey;
  // corners in page units (one page is 0..1, a level texel 1/256); (0, 0) marks an empty corner
  std::array<glm::vec2, 4> uv{};

  // The level's object texture: its key and its 16-bit coordinates / 65536.
  [[nodiscard]] static AtlasTile fromLevel(const loader::file::ObjectTexture& texture) noexcept;

  // Moves the tile into atlas page `page` (array layer): the used corners are scaled from their own box onto
  // newMin..newMax (page units of the atlas page). A box without extent on an axis leaves every coordinate as it
  // is; only the page changes then. page <= TextureKey::PageMask.
  void remap(std::uint16_t page, const glm::vec2& newMin, const glm::vec2& newMax);
};
} // namespace engine::world
