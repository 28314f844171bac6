// The model of a ring object as the level draws it: a skeletal model node posed at one frame of the model's first
// animation and lit by the menu's own light.
#pragma once

#include "core/id.h"
#include "engine/world/shaderlight.h"
#include "menuworld.h"

#include <memory>

namespace engine
{
class SkeletalModelNode;
class SkeletalModelWorld;
} // namespace engine

namespace engine::world
{
struct SkeletalModelType;
}

namespace menu
{
class SkeletalItemModel final : public ItemModel
{
public:
  // Needs the GL context. The world and the model must outlive the object; the model must have an animation.
  SkeletalItemModel(const engine::SkeletalModelWorld& world, const engine::world::SkeletalModelType& model,
    std::shared_ptr<engine::LightsBuffer> lights);
  ~SkeletalItemModel() override;

  [[nodiscard]] std::size_t getPartCount() const override;
  void setPartsVisible(std::uint32_t mask) override;
  void setNeedleRotation(const glm::mat4& patch) override;
  void render(const glm::mat4& modelMatrix, std::int32_t frame) override;

private:
  std::shared_ptr<engine::LightsBuffer> m_lights;
  std::shared_ptr<engine::SkeletalModelNode> m_node;
  core::AnimStateId m_stateId{0};
};
} // namespace menu
