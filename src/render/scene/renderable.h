// The abstract drawable that a scene node carries.
#pragma once

#include "rendermode.h"
#include "zemgl/gl/renderstate.h"

#include <cstdint>

namespace render::scene
{
class Node;
class RenderContext;

// Something a node can draw. Its render state is merged over the material's state when drawing.
class Renderable
{
public:
  Renderable() = default;
  virtual ~Renderable() = default;
  Renderable(const Renderable&) = delete;
  Renderable& operator=(const Renderable&) = delete;
  Renderable(Renderable&&) = delete;
  Renderable& operator=(Renderable&&) = delete;

  // node may be null (screen-space and UI drawing).
  virtual void render(const Node* node, RenderContext& context, int32_t instanceCount) = 0;
  virtual void render(const Node* node, RenderContext& context) = 0;
  // True when there is nothing to draw for that translucency.
  [[nodiscard]] virtual bool empty(Translucency translucency) const = 0;
  // False when nothing at all is drawn in that render mode, whatever the translucency, so that a traversal
  // leaves the node out; true unless an implementation knows better.
  [[nodiscard]] virtual bool drawsIn(RenderMode /*mode*/) const
  {
    return true;
  }

  [[nodiscard]] gl::RenderState& getRenderState() noexcept
  {
    return m_renderState;
  }
  [[nodiscard]] const gl::RenderState& getRenderState() const noexcept
  {
    return m_renderState;
  }

private:
  gl::RenderState m_renderState;
};
} // namespace render::scene
