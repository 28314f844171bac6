// A sprite of the world geometry: a textured rectangle in the level's texture array with its quad meshes.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>

namespace gl
{
template <typename T> class VertexBuffer;
}

namespace loader::file
{
struct SpriteTexture;
}

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
struct Sprite
{
  std::uint16_t textureId = 0;                        // layer of the texture array (the atlas page)
  glm::vec2 uv0{0.0f};                                // texture coordinate of the top-left corner
  glm::vec2 uv1{0.0f};                                // texture coordinate of the bottom-right corner
  glm::ivec2 render0{0};                              // top-left corner relative to the anchor, y down
  glm::ivec2 render1{0};                              // bottom-right corner relative to the anchor, y down
  std::shared_ptr<render::scene::Mesh> yBoundMesh;    // turns about the vertical axis only
  std::shared_ptr<render::scene::Mesh> billboardMesh; // faces the camera
  // faces the camera, drawn once per matrix of instancedBillboardMatrices
  std::shared_ptr<render::scene::Mesh> instancedBillboardMesh;
  std::shared_ptr<gl::VertexBuffer<glm::mat4>> instancedBillboardMatrices;

  // The level's sprite texture: its page, its corners / 65536 and its rectangle; no meshes yet.
  [[nodiscard]] static Sprite fromLevel(const loader::file::SpriteTexture& texture) noexcept;

  // Moves the sprite into atlas page `page` (array layer): its corners, taken from the level texel they start on,
  // are scaled onto newMin..newMax (page units of the atlas page). An axis on which both corners start on the same
  // texel gets newMin for both.
  void remap(std::uint16_t page, const glm::vec2& newMin, const glm::vec2& newMax) noexcept;
};
} // namespace engine::world
