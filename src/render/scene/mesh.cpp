/*
 * Draws a mesh with the material of the context's render mode, either once or instanced. Per-frame
 * instance matrices are batched through a fixed-capacity buffer. createScreenQuad builds the
 * screen quad mesh of full-screen passes and sets its material slot and render state.
 */
#include "mesh.h"

#include "node.h"
#include "render/material/material.h"
#include "rendercontext.h"

#include <algorithm>

namespace render::scene
{
void Mesh::render(const Node* node, RenderContext& context, int32_t instanceCount)
{
  renderImpl(node, context, instanceCount);
}

void Mesh::render(const Node* node, RenderContext& context)
{
  renderImpl(node, context, std::nullopt);
}

void Mesh::renderImpl(const Node* node, RenderContext& context, const std::optional<int32_t>& instanceCount)
{
  const auto& material = m_materialGroup.get(context.getRenderMode());
  // An empty slot returns before anything is bound, so nothing is bound or drawn.
  if(material == nullptr)
    return;

  context.bindState(material->getRenderState(), getRenderState());
  material->bind(node, *this);
  if(instanceCount.has_value())
    drawElementsInstanced(context.getTranslucencySelector(), *instanceCount);
  else
    drawElements(context.getTranslucencySelector());
}

void renderInstances(Mesh& mesh, InstanceMatricesBuffer& buffer, std::span<const glm::mat4> matrices,
  const Node* node, RenderContext& context)
{
  const auto capacity = buffer.size();
  // With zero capacity and some matrices, start below would never advance; with no matrices, any
  // capacity passes because the loop never runs.
  gsl_Expects(matrices.empty() || capacity > 0);
  for(std::size_t start = 0; start < matrices.size(); start += capacity)
  {
    // Example: capacity 100 and 250 matrices give batches of 100, 100 and 50 at starts 0, 100 and
    // 200, each written at offset 0 and drawn at once.
    const auto batch = matrices.subspan(start, std::min(capacity, matrices.size() - start));
    buffer.setSubData(batch, 0);
    // narrow throws if the count does not fit in int32_t.
    mesh.render(node, context, gsl_lite::narrow<int32_t>(batch.size()));
  }
}

gsl_lite::not_null<std::shared_ptr<Mesh>> createScreenQuad(const glm::vec2& xy, const glm::vec2& size,
  const std::shared_ptr<material::Material>& material, Translucency translucency, const std::string& label)
{
  gsl_Expects(material != nullptr);
  // This mapping is built once and copied into each vertex buffer.
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&ScreenQuadVertex::position}},
    {"a_texCoord", gl::VertexAttribute{&ScreenQuadVertex::texCoord}},
  };

  const std::array<ScreenQuadVertex, 4> vertices{{
    {{xy.x, xy.y}, {0.0f, 0.0f}},
    {{xy.x + size.x, xy.y}, {1.0f, 0.0f}},
    {{xy.x + size.x, xy.y + size.y}, {1.0f, 1.0f}},
    {{xy.x, xy.y + size.y}, {0.0f, 1.0f}},
  }};
  // Two triangles, 0-1-2 and 0-2-3, share the diagonal 0-2.
  static constexpr std::array<uint16_t, 6> Indices{0, 1, 2, 0, 2, 3};

  auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<ScreenQuadVertex>>(gl::VertexAttributeMapping{attributes},
    label + ":vbo", gl::api::BufferUsage::StaticDraw, std::span<const ScreenQuadVertex>{vertices});
  auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{Indices});
  auto vertexArray = std::make_shared<ScreenQuadMesh::VertexArray>(indexBuffer, vertexBuffer,
    std::vector<const gl::Program*>{&material->getShaderProgram()->getHandle()}, label + ":vao");

  std::shared_ptr<ScreenQuadMesh::VertexArray> opaque;
  std::shared_ptr<ScreenQuadMesh::VertexArray> nonOpaque;
  // The single vertex array goes to the slot of the given translucency; the other slot stays empty
  // and draws nothing.
  switch(translucency)
  {
  case Translucency::Opaque:
    opaque = std::move(vertexArray);
    break;
  case Translucency::NonOpaque:
    nonOpaque = std::move(vertexArray);
    break;
  }
  auto mesh = gsl_lite::make_shared<ScreenQuadMesh>(std::move(opaque), std::move(nonOpaque));
  mesh->getRenderState().setCullFace(false);
  mesh->getRenderState().setDepthTest(false);
  mesh->getRenderState().setDepthWrite(false);
  mesh->getMaterialGroup().set(
    translucency != Translucency::Opaque ? RenderMode::FullNonOpaque : RenderMode::Full, material);
  return mesh;
}
} // namespace render::scene
