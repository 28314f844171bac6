// Model objects of the classes under test in the object test world, on the small skeletal model.
#pragma once

#include "../skeletaltesting.h"
#include "engine/lighting.h"
#include "objecttesting.h"
#include "support/testworld/objectworld.h"

#include <memory>
#include <vector>

namespace engine::objects::testing
{
class NoDynamicLights final : public DynamicLightsSource
{
public:
  [[nodiscard]] Lights getPlayerDynamicLights() const override
  {
    return {};
  }
};

// One small room (smallRoom) and the three-bone model for every object made.
class ModelClassTest : public ObjectsTest
{
protected:
  void SetUp() override
  {
    ObjectsTest::SetUp();
    if(IsSkipped())
      return;
    world = std::make_unique<testsupport::testworld::ObjectTestWorld>(std::vector{smallRoom()});
    world->skeletalModelWorld = &skeletal;
    world->dynamicLightsSource = &noLights;
  }

  // A T built from a level item at the position (room 0), heading rotation.
  template <typename T> std::shared_ptr<T> make(const Vec& position, core::Angle rotation = core::Angle{0})
  {
    auto item = itemAt(7, 1, 1);
    item.position = position;
    item.rotation = rotation;
    return std::make_shared<T>("object", world.get(), &world->rooms[0], item, &skeletal.model);
  }

  skeletaltest::TestWorld skeletal;
  NoDynamicLights noLights;
  std::unique_ptr<testsupport::testworld::ObjectTestWorld> world;
};
} // namespace engine::objects::testing
