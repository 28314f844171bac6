// The render states the mechanisms set on their skeleton's node, when built and again after loading.
#pragma once

#include "render/scene/node.h"

namespace engine::objects
{
// Drawn unclipped and in front of the room faces it lies flush with (doors in their frames, trapdoors in floors).
inline void drawOverFlushFaces(render::scene::Node& node)
{
  auto& state = node.getRenderState();
  state.setScissorTest(false);
  state.setPolygonOffsetFill(true);
  state.setPolygonOffset(-1, -1);
}
} // namespace engine::objects
