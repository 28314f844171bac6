// Meshes: indexed geometry in up to two vertex arrays (opaque and non-opaque faces) drawn with the
// material of the context's render mode, and the screen quad of full-screen effects.
#pragma once

#include "render/material/materialgroup.h"
#include "render/material/materialparameteroverrider.h"
#include "renderable.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace render::material
{
class Material;
}

namespace render::scene
{
// A renderable with one material per render mode and its own parameter overrides, which win over the
// node's. Drawing takes the material of the context's render mode; an empty slot draws nothing.
class Mesh : public Renderable, public material::MaterialParameterOverrider
{
public:
  explicit Mesh(gl::api::PrimitiveType primitive) : m_primitive{primitive}
  {
  }

  void render(const Node* node, RenderContext& context, int32_t instanceCount) override;
  void render(const Node* node, RenderContext& context) override;
  // True when the mode's material slot is filled; a mode outside 0..3 throws as MaterialGroup::get does.
  [[nodiscard]] bool drawsIn(RenderMode mode) const override
  {
    return m_materialGroup.get(mode) != nullptr;
  }

  [[nodiscard]] material::MaterialGroup& getMaterialGroup() noexcept
  {
    return m_materialGroup;
  }
  [[nodiscard]] const material::MaterialGroup& getMaterialGroup() const noexcept
  {
    return m_materialGroup;
  }

  virtual void drawElementsInstanced(Translucency translucency, int32_t instanceCount) = 0;
  virtual void drawElements(Translucency translucency) = 0;

protected:
  [[nodiscard]] gl::api::PrimitiveType getPrimitive() const noexcept
  {
    return m_primitive;
  }
  // For an implementation whose halves never change: whether each translucency has geometry, kept beside the
  // materials, so that a traversal's questions of a mesh (drawsIn, empty) touch one place of it.
  void setHasGeometry(Translucency translucency, bool has)
  {
    const auto index = static_cast<std::size_t>(translucency);
    gsl_Expects(index < m_hasGeometry.size());
    m_hasGeometry[index] = has;
  }
  [[nodiscard]] bool hasGeometry(Translucency translucency) const noexcept
  {
    const auto index = static_cast<std::size_t>(translucency);
    return index < m_hasGeometry.size() && m_hasGeometry[index];
  }

private:
  // instanceCount: empty for the single draw.
  void renderImpl(const Node* node, RenderContext& context, const std::optional<int32_t>& instanceCount);

  gl::api::PrimitiveType m_primitive;
  std::array<bool, 2> m_hasGeometry{};
  material::MaterialGroup m_materialGroup;
};

// The per-instance model matrices (a_modelMatrix) of an instanced mesh: a buffer of fixed capacity.
using InstanceMatricesBuffer = gl::VertexBuffer<glm::mat4>;

// Draws mesh once per matrix. The matrices are written into buffer, the mesh's per-instance matrices, in
// batches of at most its capacity, each followed by one instanced draw: every instance is drawn and the buffer
// is never written beyond its end. No matrices draw nothing; matrices for a buffer of no capacity are a
// contract failure. The one way to draw instances of a mesh whose matrices are written per frame.
void renderInstances(Mesh& mesh, InstanceMatricesBuffer& buffer, std::span<const glm::mat4> matrices,
  const Node* node, RenderContext& context);

// The mesh that owns its geometry: vertex array 0 for Opaque, 1 for NonOpaque; either may be empty.
template <typename IndexT, typename VertexT0, typename... VertexTs> class MeshImpl final : public Mesh
{
public:
  using VertexArray = gl::VertexArray<IndexT, VertexT0, VertexTs...>;

  MeshImpl(std::shared_ptr<VertexArray> opaque, std::shared_ptr<VertexArray> nonOpaque,
    gl::api::PrimitiveType primitive = gl::api::PrimitiveType::Triangles)
      : Mesh{primitive}, m_vertexArrays{std::move(opaque), std::move(nonOpaque)},
        m_draws{drawOf(m_vertexArrays[0]), drawOf(m_vertexArrays[1])}
  {
    for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
    {
      const auto* draw = findDraw(translucency);
      setHasGeometry(translucency, draw != nullptr && draw->indexCount != 0);
    }
  }

  [[nodiscard]] bool empty(Translucency translucency) const override
  {
    return !hasGeometry(translucency);
  }

  void drawElements(Translucency translucency) override
  {
    if(const auto* draw = findDraw(translucency))
      gl::drawIndexed(*draw, getPrimitive());
  }

  void drawElementsInstanced(Translucency translucency, int32_t instanceCount) override
  {
    if(const auto* vertexArray = find(translucency))
      vertexArray->drawIndexedInstanced(getPrimitive(), instanceCount);
  }

  [[nodiscard]] const std::shared_ptr<VertexArray>& getVertexArray(Translucency translucency) const
  {
    return m_vertexArrays.at(static_cast<std::size_t>(translucency));
  }

private:
  [[nodiscard]] const VertexArray* find(Translucency translucency) const
  {
    const auto index = static_cast<std::size_t>(translucency);
    return index < m_vertexArrays.size() ? m_vertexArrays[index].get() : nullptr;
  }

  [[nodiscard]] const gl::IndexedDraw* findDraw(Translucency translucency) const
  {
    const auto index = static_cast<std::size_t>(translucency);
    return index < m_draws.size() && m_draws[index].has_value() ? &*m_draws[index] : nullptr;
  }

  [[nodiscard]] static std::optional<gl::IndexedDraw> drawOf(const std::shared_ptr<VertexArray>& vertexArray)
  {
    if(vertexArray == nullptr)
      return std::nullopt;
    return vertexArray->getIndexedDraw();
  }

  std::array<std::shared_ptr<VertexArray>, 2> m_vertexArrays;
  // Per array, what drawing it needs (empty for a missing array): neither the arrays nor their element
  // buffers change after construction, and a draw or a traversal's question then touches only the mesh.
  std::array<std::optional<gl::IndexedDraw>, 2> m_draws;
};

// The vertex of screen quads.
struct ScreenQuadVertex
{
  glm::vec2 position;
  glm::vec2 texCoord;
};
static_assert(sizeof(ScreenQuadVertex) == 16);

using ScreenQuadMesh = MeshImpl<uint16_t, ScreenQuadVertex>;

// A rectangle from xy to xy + size with texture coordinates (0, 0) to (1, 1), drawn with material in the
// render mode Full (translucency Opaque) or FullNonOpaque (NonOpaque), never culled, without depth test or
// depth writes. Full-screen users pass xy = size = (0, 0) and let the shader cover the target.
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<Mesh>> createScreenQuad(const glm::vec2& xy, const glm::vec2& size,
  const std::shared_ptr<material::Material>& material, Translucency translucency, const std::string& label);
} // namespace render::scene
