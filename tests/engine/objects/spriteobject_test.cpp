/*
 * Checks SpriteObject's brightness, placement and sprite swap, and how objects built by the
 * world's factory come back from a savegame. The objects checked are sprites, placeholders and
 * models. SpriteObjectTest gives each test a world with one room, three sprites (two of them with
 * a render1.y offset), no dynamic lights, and a skeletal test world whose model the factory can
 * use. Its skeleton saver and loader pass the object world's node and lazy queue on to the
 * skeletal test world's serializers. makeSprite builds a type 141 sprite item in sector (1, 1)
 * with a chosen shade and sprite.
 */
#include "../skeletaltesting.h"
#include "engine/objects/objectfactory.h"
#include "engine/objects/spriteobject.h"
#include "engine/objects/stubobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/worldgeometry.h"
#include "objecttesting.h"
#include "render/scene/node.h"
#include "support/testworld/objectworld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace engine::objects::testing
{
namespace
{
// Gives the world an empty list of player dynamic lights.
class NoDynamicLights final : public DynamicLightsSource
{
public:
  [[nodiscard]] Lights getPlayerDynamicLights() const override
  {
    return {};
  }
};

class SpriteObjectTest : public ObjectsTest
{
protected:
  void SetUp() override
  {
    ObjectsTest::SetUp();
    // A skipped SetUp returns before building the world, so world stays null for a skipped test.
    if(IsSkipped())
      return;
    world = std::make_unique<testsupport::testworld::ObjectTestWorld>(std::vector{smallRoom()});
    world->skeletalModelWorld = &skeletal;
    world->dynamicLightsSource = &noLights;
    world->sprites.resize(3);
    world->sprites[1].render1.y = 256;
    world->sprites[2].render1.y = -4;
    world->skeletonSaver = [this](const std::shared_ptr<SkeletalModelNode>& skeleton,
                             const serialization::Serializer<ObjectWorld>& ser)
    {
      SkeletalModelNode::save(skeleton, serialization::Serializer<skeletaltest::TestWorld>{ser.node, &skeletal, ser.lazyQueue});
    };
    world->skeletonLoader =
      [this](std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Deserializer<ObjectWorld>& ser)
    {
      // A missing skeleton is created from the saved node, while an existing one is read into in
      // place.
      const serialization::Deserializer<skeletaltest::TestWorld> own{ser.node, &skeletal, ser.lazyQueue};
      if(skeleton == nullptr)
        SkeletalModelNode::create(skeleton, own);
      else
        skeleton->deserialize(own);
    };
  }

  std::shared_ptr<SpriteObject> makeSprite(int16_t shade, std::size_t sprite)
  {
    auto item = itemAt(141, 1, 1);
    item.shade1 = shade;
    return std::make_shared<SpriteObject>(
      "sprite", world.get(), &world->rooms[0], item, true, &world->sprites.at(sprite), false);
  }

  skeletaltest::TestWorld skeletal;
  NoDynamicLights noLights;
  std::unique_ptr<testsupport::testworld::ObjectTestWorld> world;
};

TEST_F(SpriteObjectTest, BrightnessComesFromTheShadeAndTheSpriteStandsOnTheOrigin)
{
  const struct
  {
    int16_t shade;
    float brightness;
  } cases[] = {{0, 2.0f}, {4096, 1.0f}, {8191, 1.0f / 4096.0f}, {-1, 2.0f + 1.0f / 4096.0f}};
  for(const auto& c : cases)
    EXPECT_FLOAT_EQ(makeSprite(c.shade, 0)->getBrightness().get(), c.brightness) << c.shade;

  // lifted by the part below the origin only
  EXPECT_EQ(makeSprite(0, 1)->getDisplayNode()->getLocalMatrix()[3].y, 256.0f);
  // Sprite 1, with render1.y 256, is lifted by 256, while sprite 2, with -4, stays at 0.
  EXPECT_EQ(makeSprite(0, 2)->getDisplayNode()->getLocalMatrix()[3].y, 0.0f);

  const auto sprite = makeSprite(0, 0);
  // The inner handler checks the message and rethrows, so EXPECT_THROW still sees a runtime_error.
  EXPECT_THROW(
    try { sprite->triggerSwitch(core::Frame{1}); } catch(const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "triggerSwitch called on sprite");
      throw;
    },
    std::runtime_error);

  // Replacing the sprite also sets the state's type to the new id, and the brightness stays 2.0
  // for shade 0.
  sprite->replaceSprite(QX1ItemId::Skateboard, &world->sprites[1]);
  EXPECT_EQ(sprite->getSprite(), &world->sprites[1]);
  EXPECT_EQ(sprite->m_state.type, core::TypeId{static_cast<uint16_t>(QX1ItemId::Skateboard)});
  EXPECT_FLOAT_EQ(sprite->getBrightness().get(), 2.0f);
}

TEST_F(SpriteObjectTest, PlaceholdersOfTypesWithoutEntryReadBackFromASavegame)
{
  // subspan(2) leaves only sprites[2] in the sequence, so the type 133 object has to use it.
  const world::SpriteSequence sequence{core::TypeId{uint16_t{133}}, std::span{world->sprites}.subspan(2)};
  world->useFactory = true;
  world->models[71] = &skeletal.model;
  world->spriteSequences[133] = &sequence;
  auto spriteItem = itemAt(133, 1, 1);
  spriteItem.shade1 = 4096;
  // With the factory on, the type 71 item becomes the StubObject with id 0, and the type 133 item
  // becomes the SpriteObject with id 1.
  world->objectManager.createObjects(*world, {itemAt(71, 2, 2), spriteItem});

  const auto stub = std::dynamic_pointer_cast<StubObject>(world->objectManager.getObject(0));
  const auto sprite = std::dynamic_pointer_cast<SpriteObject>(world->objectManager.getObject(1));
  ASSERT_NE(stub, nullptr);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getSprite(), &world->sprites[2]);
  stub->update();
  // The frame after one update is recorded for comparison with the loaded stub.
  const auto frame = stub->getSkeleton()->getFrame();
  // This is set after creation, so the hidden node after loading has to come from the savegame.
  sprite->m_state.triggerState = TriggerState::Invisible;

  world->load(world->save());

  const auto loadedStub = std::dynamic_pointer_cast<StubObject>(world->objectManager.getObject(0));
  const auto loadedSprite = std::dynamic_pointer_cast<SpriteObject>(world->objectManager.getObject(1));
  ASSERT_NE(loadedStub, nullptr);
  ASSERT_NE(loadedSprite, nullptr);
  EXPECT_EQ(loadedStub->getSkeleton()->getFrame(), frame);
  EXPECT_EQ(loadedSprite->getSprite(), &world->sprites[2]);
  // Shade 4096 still gives brightness 1.0 after loading.
  EXPECT_FLOAT_EQ(loadedSprite->getBrightness().get(), 1.0f);
  EXPECT_FALSE(loadedSprite->getNode()->isVisible());
}
TEST_F(SpriteObjectTest, ModelsThatDrawNothingStayHiddenAndKeepTheirAnimationAfterLoading)
{
  world->useFactory = true;
  const auto crystalType = static_cast<uint16_t>(QX1ItemId::SavegameCrystal);
  const auto emitterType = static_cast<uint16_t>(QX1ItemId::FlameEmitter);
  world->models[crystalType] = &skeletal.model;
  world->models[emitterType] = &skeletal.model;
  world->models[73] = &skeletal.model;
  world->objectManager.createObjects(
    *world, {itemAt(crystalType, 1, 1), itemAt(emitterType, 2, 2), itemAt(73, 1, 2)});
  EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "customize 83"), 2) << "again once hidden";
  // the polaroid is a drawn placeholder from its table entry, customised like every entry's object
  const auto polaroid = std::dynamic_pointer_cast<StubObject>(world->objectManager.getObject(2));
  ASSERT_NE(polaroid, nullptr);
  EXPECT_EQ(polaroid->getSkeleton()->getBoneCount(), skeletal.model.bones.size());
  EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "customize 73"), 1);

  const auto model = [this](uint16_t id)
  {
    const auto object = std::dynamic_pointer_cast<ModelObject>(world->objectManager.getObject(id));
    EXPECT_NE(object, nullptr);
    return object;
  };
  // A hidden model has no bones and no renderable but keeps its parent. keepsChildren lets object
  // 0 keep child nodes, while object 1 must have none.
  const auto expectHidden = [&model](uint16_t id, bool keepsChildren)
  {
    const auto& skeleton = *model(id)->getSkeleton();
    EXPECT_EQ(skeleton.getBoneCount(), 0u) << id;
    EXPECT_EQ(skeleton.getRenderable(), nullptr) << id;
    EXPECT_NE(skeleton.getParent(), nullptr) << id << " still in its room";
    if(!keepsChildren)
    {
      EXPECT_TRUE(skeleton.getChildren().empty()) << id;
    }
  };
  expectHidden(0, true);
  expectHidden(1, false);
  for(const uint16_t id : {0, 1})
    model(id)->stepAnimation();
  const auto frame = model(0)->getSkeleton()->getFrame();
  // Both objects use the same model and were stepped once, so object 0's frame serves as the
  // expected frame for both. It must differ from the first frame, so that a reset during loading
  // would be caught.
  ASSERT_NE(frame, skeletal.model.animations->firstFrame);

  world->calls.clear();
  // The calls were cleared, so the count below covers only the load.
  world->load(world->save());
  expectHidden(0, true);
  expectHidden(1, false);
  for(const uint16_t id : {0, 1})
    EXPECT_EQ(model(id)->getSkeleton()->getFrame(), frame) << id << " plays on where it was";
  EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "customize 83"), 0);
}
} // namespace
} // namespace engine::objects::testing
