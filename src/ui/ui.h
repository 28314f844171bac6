// The frame's batch of interface quads (boxes, gradients, lines, bevelled frames and sprites), drawn with
// one indexed draw call through the UI material.
#pragma once

#include "ui/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <vector>

namespace engine::world
{
struct Sprite;
}

namespace gl
{
class Program;
class RenderState;
} // namespace gl

namespace ui
{
// What the batch needs of the UI material: the program that reads the vertex attributes (the texture
// array as "u_input", the UI viewport through the block "Camera" or its own means), its render state and
// the binding of its parameters before a draw.
class BatchMaterial
{
public:
  virtual ~BatchMaterial() = default;
  [[nodiscard]] virtual const gl::Program& getProgram() const = 0;
  // The material's own settings; the batch merges its viewport, culling, depth and blending over them.
  [[nodiscard]] virtual gl::RenderState getRenderState() const = 0;
  // Sets the program's uniforms for a batch whose UI viewport is viewport pixels.
  virtual void bindParameters(const glm::ivec2& viewport) const = 0;
};

class UiDrawCache;

// Collects the quads of one frame's interface in UI pixels (x right, y down, (0, 0) top-left); later
// quads are drawn over earlier ones. Colours are given straight and stored premultiplied.
class Ui final
{
public:
  // The vertex of the UI mesh; all four vertices of a quad carry the same corner colours and tint.
  struct UiVertex
  {
    glm::vec2 position{0.0f};
    // x, y: texture coordinate, or the corner code of an untextured quad; z: texture layer, -1 untextured.
    glm::vec3 texCoord{0.0f};
    glm::vec4 colorTopLeft{0.0f};
    glm::vec4 colorTopRight{0.0f};
    glm::vec4 colorBottomLeft{0.0f};
    glm::vec4 colorBottomRight{0.0f};
    // Multiplied with the texture.
    glm::vec4 color{0.0f};
  };

  // 16-bit indices: one draw call holds at most this many quads; larger batches are drawn in several.
  static constexpr std::size_t MaxQuadsPerDraw = 65536 / 4;

  // Without a cache the batch keeps its own, which lives only as long as the batch.
  Ui(gsl_lite::not_null<std::shared_ptr<BatchMaterial>> material, const Palette& palette, const glm::ivec2& size,
    std::shared_ptr<UiDrawCache> drawCache = nullptr);
  // Leaves the vertex storage to the cache.
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;
  Ui(Ui&&) noexcept = default;
  Ui& operator=(Ui&&) noexcept = default;

  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }
  [[nodiscard]] const Palette& getPalette() const noexcept
  {
    return m_palette;
  }
  [[nodiscard]] const std::vector<UiVertex>& getVertices() const noexcept
  {
    return m_vertices;
  }

  // drawing
  // One untextured quad from position to position + size (a negative size extends left or up).
  void drawBox(const glm::ivec2& position, const glm::ivec2& size, const Color& color);
  // A gradient quad; colours in the order top-left, top-right, bottom-right, bottom-left.
  void drawBox(const glm::ivec2& position, const glm::ivec2& size, const Color& topLeft, const Color& topRight,
    const Color& bottomRight, const Color& bottomLeft);
  // A line of |length| + 1 pixels (both end pixels covered) to the right (length > 0) or left (length < 0);
  // length 0 gives a quad of zero width.
  void drawHLine(const glm::ivec2& position, int32_t length, const Color& color);
  // As drawHLine, downward or upward.
  void drawVLine(const glm::ivec2& position, int32_t length, const Color& color);
  // A raised two-tone frame around the rectangle in palette colours 15 (outer) and 31 (inner), with alpha.
  void drawOutlineBox(const glm::ivec2& position, const glm::ivec2& size, uint8_t alpha);
  // One textured quad of the sprite at position; scale scales its render corners, alpha (0 ... 1) its opacity.
  void draw(const engine::world::Sprite& sprite, const glm::ivec2& position, float scale, float alpha);

  // Draws all collected quads into the bound framebuffer at viewport getSize() and empties the batch. The
  // wanted render state is restored afterwards. Needs a current GL context; an empty batch draws nothing.
  void render();

private:
  void addQuad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& t0, const glm::vec2& t1, float layer,
    const std::array<glm::vec4, 4>& cornerColors, const glm::vec4& tint);
  // Draws one chunk of at most MaxQuadsPerDraw quads with the cache's array for its size.
  void drawChunk(std::span<const UiVertex> chunk);

  std::shared_ptr<BatchMaterial> m_material;
  Palette m_palette;
  glm::ivec2 m_size;
  std::vector<UiVertex> m_vertices;
  std::shared_ptr<UiDrawCache> m_drawCache;
};

// The vertex arrays batches draw with, kept between frames: a batch reuses an array made for the same
// program and quad count and only uploads its vertices, instead of creating GL objects for every draw. The
// vertex storage of the last batch is kept too, for the next batch to collect its quads in.
// Holds a few arrays, the least recently made replaced first. Needs a current GL context; main thread only.
class UiDrawCache final
{
public:
  UiDrawCache();
  ~UiDrawCache();
  UiDrawCache(const UiDrawCache&) = delete;
  UiDrawCache& operator=(const UiDrawCache&) = delete;
  UiDrawCache(UiDrawCache&&) = delete;
  UiDrawCache& operator=(UiDrawCache&&) = delete;

private:
  friend class Ui;
  struct Entry;
  static constexpr std::size_t MaxEntries = 4;

  std::vector<std::unique_ptr<Entry>> m_entries;
  std::size_t m_nextReplaced = 0;
  std::vector<Ui::UiVertex> m_spareVertices;
};

// The smallest UI viewport the screens are laid out for: their widest rows and their help texts fit into it, and
// their lists scroll to keep the selected row in it.
inline constexpr glm::ivec2 MinimumViewport{400, 250};

// The UI scale multiplier used for a display (framebuffer) of the given size: the chosen multiplier (at least 1),
// lowered as far as needed for the display divided by it to keep at least MinimumViewport. A display smaller than
// MinimumViewport keeps the chosen multiplier.
[[nodiscard]] uint8_t fittingScale(const glm::ivec2& display, uint8_t multiplier) noexcept;

// c premultiplied: (r*a, g*a, b*a, a) with channels scaled to 0 ... 1.
[[nodiscard]] glm::vec4 premultiplied(const Color& c) noexcept;
} // namespace ui
