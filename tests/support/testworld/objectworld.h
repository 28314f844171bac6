// A stand-in for the world as game objects and the object manager see it:
// rooms built from records, a sound engine on the null backend, hit points
// per type, and a factory of counting test objects (or the object factory
// itself, on the models and sprite sequences given to it).
#pragma once

#include "audio/soundengine.h"
#include "engine/floordata/floordata.h"
#include "engine/lighting.h"
#include "engine/skeletalmodelworld.h"
#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/objects/objectfactory.h"
#include "engine/objects/objectworld.h"
#include "engine/world/box.h"
#include "engine/world/room.h"
#include "render/texture/sprite.h"
#include "loader/file/datatypes.h"
#include "loader/file/item.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport::testworld
{
// A room at the origin of 4 x 4 sectors, floor 512, ceiling -2048.
inline loader::file::Room smallRoom()
{
  loader::file::Room r;
  r.sectorCountX = 4;
  r.sectorCountZ = 4;
  loader::file::Sector s;
  s.floorHeight = core::Length{512};
  s.ceilingHeight = core::Length{-2048};
  r.sectors.assign(16, s);
  return r;
}
// A concrete object that counts its calls and appends "<name> <call>" to the world's call log.
class TestObject : public engine::objects::Object
{
public:
  using Object::Object;

  void update() override;
  [[nodiscard]] std::shared_ptr<render::scene::Node> getNode() const override
  {
    return node;
  }
  bool triggerSwitch(core::Frame /*timeout*/) override
  {
    return false;
  }
  void updateLighting() override;
  [[nodiscard]] core::BoundingBox getBoundingBox() const override
  {
    return {};
  }

  std::string name;
  // null in a world without nodes
  std::shared_ptr<render::scene::Node> node;
  int updates = 0;
  int lightings = 0;
  // run by each update after counting it
  std::function<void(TestObject&)> onUpdate;
};

class ObjectTestWorld : public engine::objects::FactoryWorld
{
public:
  // The rooms of the records (no boxes, no floor data). Every type has 100 hit points unless hitPoints says
  // otherwise; a type mapped to a negative value has no object info. With nodes (which need the GL context: see
  // sharedWindow()) every room and every object made here gets a scene node, the objects under their rooms';
  // without, nothing may draw, tick or interpolate.
  explicit ObjectTestWorld(const std::vector<loader::file::Room>& roomRecords, bool withNodes = true);
  ~ObjectTestWorld() override;

  [[nodiscard]] engine::ObjectManager& getObjectManager() override
  {
    return objectManager;
  }
  [[nodiscard]] const engine::ObjectManager& getObjectManager() const override
  {
    return objectManager;
  }
  [[nodiscard]] const std::vector<engine::world::Room>& getRooms() const override
  {
    return rooms;
  }
  [[nodiscard]] const std::vector<engine::world::Box>& getBoxes() const override
  {
    return boxes;
  }
  [[nodiscard]] const std::vector<engine::floordata::FloorDataValue>& getFloorData() const override
  {
    return floorData;
  }
  [[nodiscard]] gsl_lite::not_null<audio::SoundEngine*> getSoundEngine() const override
  {
    return gsl_lite::not_null<audio::SoundEngine*>{m_soundEngine.get()};
  }
  std::shared_ptr<audio::Voice> playSoundEffect(engine::QX1SoundEffect id, audio::Emitter* emitter) override;
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override;
  // With useFactory, the object factory's; otherwise the item's object from makeObject, named "#<index>", and none
  // for items of types in noObjectTypes.
  [[nodiscard]] std::shared_ptr<engine::objects::Object> createObject(
    const loader::file::Item& item, std::size_t index) override;
  // With useFactory, the object factory's; otherwise a TestObject at the saved "@location", deserialized.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<engine::objects::Object>> createObject(
    const serialization::Deserializer<engine::objects::ObjectWorld>& ser) override;

  // The stand-ins given below; a model object needs them set.
  [[nodiscard]] const engine::SkeletalModelWorld& getSkeletalModelWorld() const override
  {
    gsl_Expects(skeletalModelWorld != nullptr);
    return *skeletalModelWorld;
  }
  [[nodiscard]] const engine::DynamicLightsSource& getDynamicLightsSource() const override
  {
    gsl_Expects(dynamicLightsSource != nullptr);
    return *dynamicLightsSource;
  }
  [[nodiscard]] engine::ParticleWorld& getParticleWorld() override
  {
    gsl_Expects(particleWorld != nullptr);
    return *particleWorld;
  }
  [[nodiscard]] const std::vector<engine::world::Sprite>& getSprites() const override
  {
    return sprites;
  }
  // Appends "effect <id>" to the calls.
  void runEffect(std::size_t id, engine::objects::Object* object) override;
  // Through skeletonSaver and skeletonLoader, which must be set.
  void saveSkeleton(const std::shared_ptr<engine::SkeletalModelNode>& skeleton,
    const serialization::Serializer<engine::objects::ObjectWorld>& ser) override;
  void loadSkeleton(std::shared_ptr<engine::SkeletalModelNode>& skeleton,
    const serialization::Deserializer<engine::objects::ObjectWorld>& ser) override;

  [[nodiscard]] const engine::world::SkeletalModelType* findAnimatedModelForType(core::TypeId type) const override;
  [[nodiscard]] const engine::world::SpriteSequence* findSpriteSequenceForType(core::TypeId type) const override;
  // Appends "customize <type>" to the calls; a type whose hit points are negative has no object info.
  void customizeObject(core::TypeId type, const std::shared_ptr<engine::objects::Object>& object) override;

  // A level-item TestObject with an update function, in the item's room.
  [[nodiscard]] std::shared_ptr<TestObject> makeObject(const loader::file::Item& item);
  // An object for play, at the position in room 0, built through the loading constructor.
  [[nodiscard]] std::shared_ptr<TestObject> makeObjectAt(const core::GenericVec<core::Length>& position);

  // Saves the object manager into a YAML text, and loads one.
  [[nodiscard]] std::string save() const;
  void load(const std::string& yaml);

  // the rooms point into these
  std::vector<engine::world::Box> boxes;
  std::vector<engine::floordata::FloorDataValue> floorData{0};
  std::vector<engine::world::Room> rooms;
  std::map<uint16_t, int32_t> hitPoints;
  std::vector<uint16_t> noObjectTypes;
  bool useFactory = false;
  // what the level has of a type for the object factory; not owned
  std::map<uint16_t, const engine::world::SkeletalModelType*> models;
  std::map<uint16_t, const engine::world::SpriteSequence*> spriteSequences;
  std::vector<engine::world::Sprite> sprites;
  // what model objects need of the world; not owned
  const engine::SkeletalModelWorld* skeletalModelWorld = nullptr;
  const engine::DynamicLightsSource* dynamicLightsSource = nullptr;
  // what particles made by objects need of the world; not owned
  engine::ParticleWorld* particleWorld = nullptr;
  std::function<void(const std::shared_ptr<engine::SkeletalModelNode>&,
    const serialization::Serializer<engine::objects::ObjectWorld>&)>
    skeletonSaver;
  std::function<void(
    std::shared_ptr<engine::SkeletalModelNode>&, const serialization::Deserializer<engine::objects::ObjectWorld>&)>
    skeletonLoader;
  // the calls the objects made, in order
  std::vector<std::string> calls;
  // the sound effects played, in order
  std::vector<engine::QX1SoundEffect> soundEffects;

private:
  void attachNode(TestObject& object, const engine::world::Room& room) const;

  bool m_withNodes;
  std::unique_ptr<audio::SoundEngine> m_soundEngine;

public:
  // declared after the sound engine, so that the objects' emitters go first
  engine::ObjectManager objectManager;
};
} // namespace testsupport::testworld
