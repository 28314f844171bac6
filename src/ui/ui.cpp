/*
 * Collects a frame's interface quads as four vertices each and draws them through the material in
 * chunks of at most MaxQuadsPerDraw quads. The drawing methods turn their arguments into corners,
 * texture coordinates and premultiplied colours and pass them to addQuad. render merges the
 * material's and the batch's render state, binds the parameters and hands each chunk to drawChunk.
 * The shared UiDrawCache keeps vertex arrays by program and quad count, and passes vertex storage
 * from a destroyed batch to the next batch constructed.
 */
#include "ui.h"

#include "render/texture/sprite.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace ui
{
namespace
{
using UiVertex = Ui::UiVertex;
// Pins the packed layout the attribute mapping relies on: 8 + 12 + 5 × 16 = 100 bytes, with each
// offset the sum of the member sizes before it and no padding.
static_assert(sizeof(UiVertex) == 100);
static_assert(offsetof(UiVertex, position) == 0);
static_assert(offsetof(UiVertex, texCoord) == 8);
static_assert(offsetof(UiVertex, colorTopLeft) == 20);
static_assert(offsetof(UiVertex, colorTopRight) == 36);
static_assert(offsetof(UiVertex, colorBottomLeft) == 52);
static_assert(offsetof(UiVertex, colorBottomRight) == 68);
static_assert(offsetof(UiVertex, color) == 84);

constexpr uint8_t OuterFrameColor = 15;
constexpr uint8_t InnerFrameColor = 31;
// Tint of every untextured box; the sprite path puts its alpha in this slot instead.
const glm::vec4 White{1.0f};

[[nodiscard]] const gl::VertexAttributeMapping& vertexAttributes()
{
  // Built once, on the first call; each cache entry's vertex buffer gets its own copy of the
  // mapping.
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&UiVertex::position}},
    {"a_texCoord", gl::VertexAttribute{&UiVertex::texCoord}},
    {"a_colorTopLeft", gl::VertexAttribute{&UiVertex::colorTopLeft}},
    {"a_colorTopRight", gl::VertexAttribute{&UiVertex::colorTopRight}},
    {"a_colorBottomLeft", gl::VertexAttribute{&UiVertex::colorBottomLeft}},
    {"a_colorBottomRight", gl::VertexAttribute{&UiVertex::colorBottomRight}},
    {"a_color", gl::VertexAttribute{&UiVertex::color}},
  };
  return attributes;
}

[[nodiscard]] constexpr int32_t sign(int32_t n) noexcept
{
  // Each comparison yields 0 or 1, so -7 gives 0 - 1 = -1, 5 gives 1 and 0 gives 0.
  return (n > 0) - (n < 0);
}

// The batch's own settings, merged over the material's for the draw.
[[nodiscard]] gl::RenderState batchRenderState(const glm::ivec2& viewport)
{
  using gl::api::BlendingFactor;
  gl::RenderState state;
  state.setViewport(viewport);
  // Culling stays off because a negative size reverses a quad's winding. Depth testing stays off
  // so that later quads cover earlier ones purely by their order.
  state.setCullFace(false);
  state.setDepthTest(false);
  state.setDepthWrite(false);
  state.setBlend(0, true);
  state.setBlendFactors(
    0, BlendingFactor::One, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha, BlendingFactor::One);
  return state;
}

// Puts the wanted render state back when a draw is done, also when it throws.
class WantedStateGuard final
{
public:
  // Copies the wanted state now and assigns the copy back in the destructor, so render's merges do
  // not carry over into later draws.
  WantedStateGuard() : m_saved{gl::RenderState::getWantedState()}
  {
  }
  ~WantedStateGuard()
  {
    gl::RenderState::getWantedState() = m_saved;
  }
  WantedStateGuard(const WantedStateGuard&) = delete;
  WantedStateGuard& operator=(const WantedStateGuard&) = delete;

private:
  gl::RenderState m_saved;
};
} // namespace

uint8_t fittingScale(const glm::ivec2& display, uint8_t multiplier) noexcept
{
  // A multiplier of 0 counts as 1. For a 1920 × 1080 display and multiplier 6: 1920 / 6 = 320 and
  // 1920 / 5 = 384 are below 400, so 4 is returned (480 × 270).
  const auto chosen = std::max<uint8_t>(multiplier, 1);
  for(auto scale = chosen; scale >= 1; --scale)
    if(display.x / scale >= MinimumViewport.x && display.y / scale >= MinimumViewport.y)
      return scale;
  // smaller than the smallest layout at any scale: no scale helps, and the chosen one stays
  return chosen;
}

glm::vec4 premultiplied(const Color& c) noexcept
{
  // For (255, 128, 0, 128): a ≈ 0.502, giving about (0.502, 0.252, 0, 0.502).
  const float a = static_cast<float>(c.channels[3]) / 255.0f;
  return {static_cast<float>(c.channels[0]) / 255.0f * a, static_cast<float>(c.channels[1]) / 255.0f * a,
    static_cast<float>(c.channels[2]) / 255.0f * a, a};
}

struct UiDrawCache::Entry
{
  // The index buffer is StaticDraw because a given quad count always has the same indices. The
  // vertex buffer is DynamicDraw because later chunks of that size overwrite it.
  Entry(const gl::Program& program, std::size_t quadCount, std::span<const uint16_t> indices,
    std::span<const UiVertex> vertices)
      : program{&program}, programHandle{program.getHandle()}, quadCount{quadCount},
        vertexArray{
          gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>("ui:idx", gl::api::BufferUsage::StaticDraw, indices),
          gsl_lite::make_shared<gl::VertexBuffer<UiVertex>>(
            gl::VertexAttributeMapping{vertexAttributes()}, "ui:vbo", gl::api::BufferUsage::DynamicDraw, vertices),
          {&program}, "ui:vao"}
  {
  }

  // the address and the GL name, so that a program made where a deleted one was is not taken for it
  const gl::Program* program;
  uint32_t programHandle;
  std::size_t quadCount;
  gl::VertexArray<uint16_t, UiVertex> vertexArray;
};

// Defaulted here, where Entry is complete, as destroying the unique_ptr<Entry> members requires.
UiDrawCache::UiDrawCache() = default;
UiDrawCache::~UiDrawCache() = default;

Ui::Ui(gsl_lite::not_null<std::shared_ptr<BatchMaterial>> material, const Palette& palette, const glm::ivec2& size,
  std::shared_ptr<UiDrawCache> drawCache)
    : m_material{std::move(material)}, m_palette{palette}, m_size{size},
      m_drawCache{drawCache != nullptr ? std::move(drawCache) : std::make_shared<UiDrawCache>()}
{
  // Reuses the capacity of the last batch's storage. The clear matters when a batch is created
  // while an earlier one is alive: that batch then takes the moved-from vector, whose contents are
  // unspecified.
  m_vertices = std::move(m_drawCache->m_spareVertices);
  m_vertices.clear();
}

Ui::~Ui()
{
  // a moved-from batch has no cache; of two batches of one frame the larger storage is kept
  if(m_drawCache == nullptr || m_vertices.capacity() <= m_drawCache->m_spareVertices.capacity())
    return;
  m_vertices.clear();
  m_drawCache->m_spareVertices = std::move(m_vertices);
}

void Ui::addQuad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& t0, const glm::vec2& t1, float layer,
  const std::array<glm::vec4, 4>& cornerColors, const glm::vec4& tint)
{
  UiVertex vertex;
  vertex.colorTopLeft = cornerColors[0];
  vertex.colorTopRight = cornerColors[1];
  vertex.colorBottomRight = cornerColors[2];
  vertex.colorBottomLeft = cornerColors[3];
  vertex.color = tint;

  // With p0 top-left, the vertices go top-left, bottom-left, bottom-right, top-right, matching the
  // index pattern 0 1 2 / 0 2 3. For a box, t0 = (0, 0) and t1 = (1, 1) give the corners the codes
  // (0, 0), (0, 1), (1, 1), (1, 0).
  for(const auto& [position, texCoord] : {std::pair{p0, t0}, std::pair{glm::vec2{p0.x, p1.y}, glm::vec2{t0.x, t1.y}},
        std::pair{p1, t1}, std::pair{glm::vec2{p1.x, p0.y}, glm::vec2{t1.x, t0.y}}})
  {
    vertex.position = position;
    vertex.texCoord = {texCoord, layer};
    m_vertices.emplace_back(vertex);
  }
}

void Ui::drawBox(const glm::ivec2& position, const glm::ivec2& size, const Color& color)
{
  drawBox(position, size, color, color, color, color);
}

void Ui::drawBox(const glm::ivec2& position, const glm::ivec2& size, const Color& topLeft, const Color& topRight,
  const Color& bottomRight, const Color& bottomLeft)
{
  addQuad(glm::vec2{position}, glm::vec2{position + size}, {0.0f, 0.0f}, {1.0f, 1.0f}, -1.0f,
    {premultiplied(topLeft), premultiplied(topRight), premultiplied(bottomRight), premultiplied(bottomLeft)}, White);
}

void Ui::drawHLine(const glm::ivec2& position, int32_t length, const Color& color)
{
  // One extra pixel in the direction of the line: length 3 gives width 4, length -3 gives width
  // -4, and length 0 gives width 0.
  drawBox(position, {length + sign(length), 1}, color);
}

void Ui::drawVLine(const glm::ivec2& position, int32_t length, const Color& color)
{
  drawBox(position, {1, length + sign(length)}, color);
}

void Ui::drawOutlineBox(const glm::ivec2& position, const glm::ivec2& size, uint8_t alpha)
{
  const auto a = withAlpha(m_palette[OuterFrameColor], alpha);
  const auto b = withAlpha(m_palette[InnerFrameColor], alpha);
  const auto [x, y] = std::pair{position.x, position.y};
  const auto [w, h] = std::pair{size.x, size.y};

  // Each edge gets an outer-colour and an inner-colour line one pixel apart. The inner colour lies
  // inside on the top and left edges (row y, column x) and outside on the right and bottom (column
  // x + w + 1, row y + h + 1).
  drawHLine({x, y - 1}, w, a);
  drawHLine({x, y}, w, b);
  drawVLine({x + w, y - 1}, h + 1, a);
  drawVLine({x + w + 1, y - 1}, h + 2, b);
  drawHLine({x + w, y + h}, 1 - w, a);
  drawHLine({x + w + 1, y + h + 1}, -w - 1, b);
  drawVLine({x - 1, y + h + 1}, -h - 1, a);
  drawVLine({x, y + h}, 1 - h, b);
}

void Ui::draw(const engine::world::Sprite& sprite, const glm::ivec2& position, float scale, float alpha)
{
  // Only the sprite's corners are scaled, not position. The cast truncates toward zero: corner x
  // -3 at scale 1.5 gives -4.
  const auto scaled = [scale](const glm::ivec2& corner)
  {
    return glm::ivec2{static_cast<int32_t>(scale * static_cast<float>(corner.x)),
      static_cast<int32_t>(scale * static_cast<float>(corner.y))};
  };
  const glm::vec4 clear{0.0f};
  // The corner colours stay clear and the tint is alpha in all four components, so the
  // premultiplied texture is faded as a whole.
  addQuad(glm::vec2{position + scaled(sprite.render0)}, glm::vec2{position + scaled(sprite.render1)}, sprite.uv0,
    sprite.uv1, static_cast<float>(sprite.textureId), {clear, clear, clear, clear}, glm::vec4{alpha});
}

void Ui::drawChunk(std::span<const UiVertex> chunk)
{
  const auto& program = m_material->getProgram();
  const auto quadCount = chunk.size() / 4;
  auto& entries = m_drawCache->m_entries;
  // The GL handle is compared as well as the address. A quad-count match means the entry's buffer
  // is exactly the chunk's size.
  auto it = std::find_if(entries.begin(), entries.end(),
    [&program, quadCount](const auto& entry)
    {
      return entry->program == &program && entry->programHandle == program.getHandle()
             && entry->quadCount == quadCount;
    });
  if(it == entries.end())
  {
    // Every chunk's vertices start at 0, so the indices depend on the quad count alone.
    std::vector<uint16_t> indices;
    indices.reserve(quadCount * 6);
    for(std::size_t k = 0; k < chunk.size(); k += 4)
    {
      // A full chunk has k up to 65532, so base + 3 reaches 65535, the largest uint16_t.
      const auto base = static_cast<uint16_t>(k);
      for(const uint16_t offset : {0, 1, 2, 0, 2, 3})
        indices.emplace_back(static_cast<uint16_t>(base + offset));
    }
    // The new entry is created with the chunk's vertices, so it needs no separate upload.
    auto entry = std::make_unique<UiDrawCache::Entry>(program, quadCount, indices, chunk);
    if(entries.size() < UiDrawCache::MaxEntries)
    {
      it = entries.insert(entries.end(), std::move(entry));
    }
    else
    {
      // When the cache is full, slots are overwritten in turn, so the entry made longest ago goes
      // first.
      it = entries.begin() + static_cast<std::ptrdiff_t>(m_drawCache->m_nextReplaced);
      *it = std::move(entry);
      m_drawCache->m_nextReplaced = (m_drawCache->m_nextReplaced + 1) % UiDrawCache::MaxEntries;
    }
  }
  else
  {
    // Overwrites the whole buffer from offset 0; the sizes match because the quad count matched.
    std::get<0>((*it)->vertexArray.getVertexBuffers())->setSubData(chunk, 0);
  }
  (*it)->vertexArray.drawIndexed(gl::api::PrimitiveType::Triangles);
}

void Ui::render()
{
  gsl_Expects(m_vertices.size() % 4 == 0);
  if(m_vertices.empty())
    return;

  const WantedStateGuard guard;
  auto& wanted = gl::RenderState::getWantedState();
  // The batch's settings are merged after the material's, so where both set a value the batch's
  // wins.
  wanted.merge(m_material->getRenderState());
  wanted.merge(batchRenderState(m_size));
  wanted.setProgram(m_material->getProgram().getHandle());
  m_material->bindParameters(m_size);

  const std::span<const UiVertex> vertices{m_vertices};
  // 20000 quads (80000 vertices) give one chunk of 65536 vertices and one of 14464. Each chunk's
  // indices start at 0 again.
  for(std::size_t first = 0; first < vertices.size(); first += MaxQuadsPerDraw * 4)
    drawChunk(vertices.subspan(first, std::min(vertices.size() - first, MaxQuadsPerDraw * 4)));

  m_vertices.clear();
}
} // namespace ui
