// Which texels of the sprites their draws keep, so that a pass can draw a sprite's texels of partial alpha apart from
// its opaque ones.
#pragma once

#include <cstdint>
#include <utility>

namespace render::material
{
// Sprites are cut-outs: texels under half alpha are never drawn. Of the rest, a draw keeps all, only those of full
// alpha or only those of partial alpha (half or more, less than full).
enum class SpriteTexels : uint8_t
{
  All = 0,
  Opaque = 1,
  Translucent = 2,
};

// What the sprite materials' next draws keep (the uniform "u_spriteTexels"): All unless a pass chose otherwise, as the
// wanted render state is what the next draw applies. Main thread only.
[[nodiscard]] inline SpriteTexels& getWantedSpriteTexels() noexcept
{
  static SpriteTexels wanted = SpriteTexels::All;
  return wanted;
}

// Makes texels the wanted sprite texels while it lives, then restores the ones before.
class SpriteTexelsScope final
{
public:
  explicit SpriteTexelsScope(SpriteTexels texels) noexcept
      : m_previous{std::exchange(getWantedSpriteTexels(), texels)}
  {
  }
  ~SpriteTexelsScope()
  {
    getWantedSpriteTexels() = m_previous;
  }
  SpriteTexelsScope(const SpriteTexelsScope&) = delete;
  SpriteTexelsScope& operator=(const SpriteTexelsScope&) = delete;
  SpriteTexelsScope(SpriteTexelsScope&&) = delete;
  SpriteTexelsScope& operator=(SpriteTexelsScope&&) = delete;

private:
  SpriteTexels m_previous;
};
} // namespace render::material
