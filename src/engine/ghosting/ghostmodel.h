// The scene node that draws one ghost: the replay of a level's kept recording or one co-op player.
#pragma once

#include "render/material/bonematricesprovider.h"
#include "render/scene/node.h"
#include "zemgl/gl/pixel.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace render::material
{
class MaterialManager;
}

namespace engine::world
{
struct Mesh;
class RenderMeshData;
struct Room;
} // namespace engine::world

namespace engine::ghosting
{
struct GhostFrame;

// What posing a ghost needs of the level it is drawn in. The world implements it; main thread only.
class GhostWorld
{
public:
  virtual ~GhostWorld() = default;

  // The level's meshes by mesh number.
  [[nodiscard]] virtual const std::vector<world::Mesh>& getGhostMeshes() const = 0;
  [[nodiscard]] virtual render::material::MaterialManager& getMaterialManager() const = 0;
  // The engine configuration's animation smoothing, read whenever a ghost material is bound.
  [[nodiscard]] virtual bool getAnimSmoothing() const = 0;
  // The render settings' lighting mode while it is active, else 0, read whenever a ghost material is bound.
  [[nodiscard]] virtual int getLightingMode() const = 0;
};

// Binds the node's "u_color" to the colour as (red, green, blue) / 255, replacing an earlier binding; the ghost and
// the label with a co-op player's name share it.
void bindGhostColor(render::scene::Node& node, const gl::SRGB8& color);

// A ghost drawn in one colour from ghost frames. apply poses it: the frame's model matrix becomes the node's
// transform, the level meshes of the visible bones are merged into one skinned mesh drawn with the ghost material
// (colour passes only, never clipped to portals), and the bone matrices go to one storage buffer that serves as
// both the current and the next tick's bones. The model does not place itself in the scene: its owner hangs it
// under its room after every pose (attachToVisibleRoom). Needs the GL context; main thread only; held by shared
// pointers.
class GhostModel final : public render::scene::Node, public render::material::BoneMatricesProvider
{
public:
  static constexpr gl::SRGB8 DefaultColor{{51, 51, 204}};
  // The render order of every ghost: an overlay, drawn after everything else of the geometry pass (the rooms,
  // the objects, the sprites, the particles), so that it is blended over what lies behind it, while what lies in
  // front of it has left its depth and hides it.
  static constexpr std::int32_t TranslucentRenderOrder = render::scene::OverlayRenderOrder;

  // Named "ghost", drawn in DefaultColor, room 0, no matrices yet, render order TranslucentRenderOrder.
  GhostModel();
  ~GhostModel() override;

  // Draws the ghost in the colour: "u_color" becomes (red, green, blue) / 255, replacing the earlier colour.
  void setColor(const gl::SRGB8& color);

  // Poses the model from the frame. The meshes are merged again only when the frame's bones show other meshes than
  // the last merged frame's (or the world's meshes are others). A frame mergeGhostMeshes refuses (a visible bone whose mesh number lies outside
  // the world's meshes, too many vertices) throws its std::out_of_range after the transform and the room index were
  // taken and before the mesh and the matrices are changed; invisible bones are not looked up. A frame without geometry (the empty
  // frame) leaves the node without a renderable.
  void apply(const GhostWorld& world, const GhostFrame& frame);

  // Whether applying the frame would merge the meshes again: it shows other meshes than the last merged frame, the
  // world's meshes are others, or nothing was merged yet.
  [[nodiscard]] bool needsMerge(const GhostWorld& world, const GhostFrame& frame) const;

  // The vertices of the last merged mesh; 0 before the first merge.
  [[nodiscard]] std::size_t getVertexCount() const noexcept
  {
    return m_vertexCount;
  }

  // The room id of the last applied frame; 0 before the first.
  [[nodiscard]] std::uint32_t getRoomIndex() const noexcept
  {
    return m_roomIndex;
  }

  // One matrix per bone of the last applied frame, in bone order; an empty buffer before the first apply.
  [[nodiscard]] const MatricesBuffer& getMeshMatricesBuffer() const;
  [[nodiscard]] const MatricesBuffer& getMeshMatricesBuffer(const std::function<bool()>& smooth) const override;
  [[nodiscard]] const MatricesBuffer& getNextMeshMatricesBuffer(const std::function<bool()>& smooth) const override;

private:
  // The merged mesh drawn with the ghost material; no renderable without geometry.
  void setMesh(const GhostWorld& world, const world::RenderMeshData& merged);
  // Whether the frame's bones show the meshes of the last merge, bone by bone.
  [[nodiscard]] bool showsMergedMeshes(const GhostFrame& frame) const noexcept;

  mutable std::unique_ptr<MatricesBuffer> m_meshMatricesBuffer;
  std::vector<glm::mat4> m_matrices;
  std::uint32_t m_roomIndex = 0;
  // the meshes of the last merge (null before the first) and the mesh number each bone showed, -1 for hidden
  const std::vector<world::Mesh>* m_mergedFrom = nullptr;
  std::vector<std::int32_t> m_mergedMeshes;
  std::size_t m_vertexCount = 0;
};

// The most vertices a merged ghost mesh holds: its indices are 16 bits wide.
inline constexpr std::size_t MaxGhostVertices = 65535;

// Whether the level can show the frame: throws std::out_of_range "invalid vector subscript" for a visible bone whose
// mesh number is at or beyond the meshes, and "a ghost frame of <n> vertices, more than the 65535 one mesh holds" when
// the visible bones' meshes hold more than MaxGhostVertices vertices together. Returns the vertices they hold.
std::size_t checkGhostFrame(const std::vector<world::Mesh>& meshes, const GhostFrame& frame);

// The meshes of the frame's visible bones appended one after another, each bone counted as one part whether it is
// visible or not, so bone i's vertices carry bone index i. A visible bone's mesh number at or beyond the meshes throws
// std::out_of_range "invalid vector subscript"; invisible bones are not looked up. A frame checkGhostFrame refuses
// throws its error before anything is merged.
[[nodiscard]] world::RenderMeshData mergeGhostMeshes(const std::vector<world::Mesh>& meshes, const GhostFrame& frame);

// Hangs the ghost under the scene node of the room whose id is the ghost's room index, so that flipped rooms do not
// hide it: that room's node when visible, else the visible node of its alternate room, else the visible node of a
// room whose alternate it is, else that room's node after all. A room index that matches no room leaves the ghost
// where it is.
void attachToVisibleRoom(
  const std::vector<world::Room>& rooms, const gsl_lite::not_null<std::shared_ptr<GhostModel>>& ghost);
} // namespace engine::ghosting
