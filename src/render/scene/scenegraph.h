// The scene graph: the root node and camera of one scene, drawn in an opaque and a non-opaque pass.
#pragma once

#include "rendercontext.h"
#include "zemgl/gl/frame.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace render::scene
{
class Camera;
class Node;

class SceneGraph final
{
public:
  using Rgba8 = std::array<uint8_t, 4>;

  explicit SceneGraph(gsl_lite::not_null<std::shared_ptr<Camera>> camera);
  ~SceneGraph();
  SceneGraph(const SceneGraph&) = delete;
  SceneGraph& operator=(const SceneGraph&) = delete;
  SceneGraph(SceneGraph&&) = delete;
  SceneGraph& operator=(SceneGraph&&) = delete;

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Node>>& getRootNode() const noexcept
  {
    return m_rootNode;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Camera>>& getCamera() const noexcept
  {
    return m_camera;
  }
  // When the scene graph was made; the shaders' clock counts from it.
  [[nodiscard]] std::chrono::steady_clock::time_point getCreationTime() const noexcept
  {
    return m_creationTime;
  }

  // Draws the root's subtree: opaque geometry with depth writes, then non-opaque without, each sorted by
  // render order and back to front from the camera. The overlay nodes (render order OverlayRenderOrder and above)
  // are held back for renderOverlay, which must follow in the same pass while the nodes live. When there are any,
  // the sprites draw only their opaque texels, and their texels of partial alpha are held back too, to be blended
  // among the overlay nodes: one of those behind such a texel shows through it.
  void render();
  // What render held back, back to front: the overlay nodes blended over everything drawn so far without writing
  // depth (a thing in front of them that left its depth hides them, everything behind them shows through them), and
  // the sprites' texels of partial alpha, each sprite drawn as its material says, in its place among them. Nothing
  // when render held none back.
  void renderOverlay();
  // The overlay nodes render held back alone, as renderOverlay draws them, with over merged over each node's queued
  // state (below its mesh's and material's): the same nodes drawn once more into another target with other
  // blending. Callable any number of times until the next render.
  void renderOverlayNodes(const gl::RenderState& over);
  // Whether the last render held back overlay nodes.
  [[nodiscard]] bool hasOverlay() const noexcept
  {
    return !m_overlay.empty();
  }
  // Clears the bound framebuffer's colour and/or depth; the clear values are sent only when they change.
  // Clearing depth switches depth test and writes on first.
  void clear(gl::api::ClearBufferMask mask, const Rgba8& color, float depth);
  // A new empty root "<rootnode>".
  void resetRootNode();

private:
  std::chrono::steady_clock::time_point m_creationTime;
  Rgba8 m_clearColor{0, 0, 0, 0};
  float m_clearDepth = 1.0f;
  gsl_lite::not_null<std::shared_ptr<Node>> m_rootNode;
  gsl_lite::not_null<std::shared_ptr<Camera>> m_camera;
  // Reused by every frame's traversal.
  RenderVisitor::Buffers m_visitorBuffers;
  struct OverlayEntry
  {
    // from the camera
    float distance;
    Translucency translucency;
    // a sprite's texels of partial alpha, not an overlay node
    bool spriteTexels;
    gl::RenderState state;
    Node* node;
  };

  // What render held back, back to front, over merged over each entry's state; the sprites' texels only withSprites.
  void renderHeldBack(const gl::RenderState& over, bool withSprites);

  // What the last render held back, back to front; reused every frame.
  std::vector<OverlayEntry> m_overlay;
};
} // namespace render::scene
