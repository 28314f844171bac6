/*
 * Supplies a minimal object world for engine object tests. TestObject counts its update and
 * lighting calls and logs them in the world's calls list. ObjectTestWorld builds rooms from room
 * records, records sound effects, effects and customizations, and makes objects through the engine
 * factory when useFactory is set, or else as TestObjects. Scene nodes exist only when the world is
 * built withNodes. save writes the object manager as YAML through a temporary file and returns the
 * text, which load reads back.
 */
#include "objectworld.h"

#include "render/scene/node.h"
#include "serialization/yamldocument.h"
#include "support/tempdir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport::testworld
{
void TestObject::update()
{
  // Counts and logs first, then runs the test's hook, so the log shows the update before anything
  // the hook adds.
  ++updates;
  auto& world = dynamic_cast<ObjectTestWorld&>(getWorld());
  world.calls.emplace_back(name + " update");
  if(onUpdate)
    onUpdate(*this);
}

void TestObject::updateLighting()
{
  ++lightings;
  dynamic_cast<ObjectTestWorld&>(getWorld()).calls.emplace_back(name + " lighting");
}

namespace
{
std::unique_ptr<audio::SoundEngine> makeSoundEngine()
{
  // without a sound card OpenAL Soft plays into its null backend
  setenv("ALSOFT_DRIVERS", "null", 0);
  return std::make_unique<audio::SoundEngine>();
}
} // namespace

ObjectTestWorld::ObjectTestWorld(const std::vector<loader::file::Room>& roomRecords, bool withNodes)
    : rooms{engine::world::buildRooms(roomRecords, boxes, floorData)}, m_withNodes{withNodes}, m_soundEngine{
                                                                                                 makeSoundEngine()}
{
  if(!m_withNodes)
    return;
  for(auto& room : rooms)
    room.node = std::make_shared<render::scene::Node>(room.getName());
}

// Hangs a new node under the room's node and snaps it to the object's position; without nodes it
// does nothing.
void ObjectTestWorld::attachNode(TestObject& object, const engine::world::Room& room) const
{
  if(!m_withNodes)
    return;
  object.node = std::make_shared<render::scene::Node>("test object");
  render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{object.node}, room.node);
  object.snapTransform();
}

ObjectTestWorld::~ObjectTestWorld() = default;

// Records the id for tests to check and plays nothing, so no voice is returned.
std::shared_ptr<audio::Voice> ObjectTestWorld::playSoundEffect(engine::QX1SoundEffect id, audio::Emitter* /*emitter*/)
{
  soundEffects.emplace_back(id);
  return nullptr;
}

// A type without an entry gets 100; a negative entry throws std::out_of_range, as a missing map
// key would.
core::Health ObjectTestWorld::getObjectHitPoints(core::TypeId type) const
{
  const auto it = hitPoints.find(type.get());
  if(it == hitPoints.end())
    return core::Health{100};
  if(it->second < 0)
    throw std::out_of_range{"invalid map<K, T> key"};
  return core::Health{it->second};
}

std::shared_ptr<engine::objects::Object> ObjectTestWorld::createObject(
  const loader::file::Item& item, std::size_t index)
{
  // The factory takes precedence; otherwise types in noObjectTypes yield no object, and the rest
  // become TestObjects named '#' plus the item index, such as '#3'.
  if(useFactory)
    return engine::objects::createObject(*this, item, index);
  if(std::find(noObjectTypes.begin(), noObjectTypes.end(), item.type.get()) != noObjectTypes.end())
    return nullptr;
  auto object = makeObject(item);
  object->name = "#" + std::to_string(index);
  return object;
}

gsl_lite::not_null<std::shared_ptr<engine::objects::Object>> ObjectTestWorld::createObject(
  const serialization::Deserializer<engine::objects::ObjectWorld>& ser)
{
  if(useFactory)
    return engine::objects::create(ser);
  // The location comes from the '@location' key before the rest of the object is read.
  auto object = std::make_shared<TestObject>(this, engine::Location::create(ser["@location"]));
  if(m_withNodes)
    object->node = std::make_shared<render::scene::Node>("test object");
  object->deserialize(ser);
  return gsl_lite::not_null<std::shared_ptr<engine::objects::Object>>{object};
}

// Null for types with no entry in models.
const engine::world::SkeletalModelType* ObjectTestWorld::findAnimatedModelForType(core::TypeId type) const
{
  const auto it = models.find(type.get());
  return it == models.end() ? nullptr : it->second;
}

const engine::world::SpriteSequence* ObjectTestWorld::findSpriteSequenceForType(core::TypeId type) const
{
  const auto it = spriteSequences.find(type.get());
  return it == spriteSequences.end() ? nullptr : it->second;
}

// Looks up the hit points so that a negative entry throws here too, then logs 'customize <type>'.
void ObjectTestWorld::customizeObject(core::TypeId type, const std::shared_ptr<engine::objects::Object>& /*object*/)
{
  (void)getObjectHitPoints(type);
  calls.emplace_back("customize " + std::to_string(type.get()));
}

std::shared_ptr<TestObject> ObjectTestWorld::makeObject(const loader::file::Item& item)
{
  auto object = std::make_shared<TestObject>(this, &rooms.at(item.room), item, true);
  attachNode(*object, *object->m_state.location.room);
  return object;
}

std::shared_ptr<TestObject> ObjectTestWorld::makeObjectAt(const core::GenericVec<core::Length>& position)
{
  auto object = std::make_shared<TestObject>(this, engine::Location{&rooms.at(0), position});
  // Placed in room 0 and marked as having an update function.
  object->hasUpdateFunction = true;
  attachNode(*object, rooms.at(0));
  return object;
}

std::string ObjectTestWorld::save() const
{
  // Each call writes to a fresh temporary directory and returns the file's text.
  const auto path = freshTempDir("objectworld") / "objects.yaml";
  serialization::YAMLDocument<false> doc{path};
  // serialize takes a non-const world pointer, while save is const.
  auto* context = const_cast<ObjectTestWorld*>(this);
  doc.serialize("objectManager", gsl_lite::not_null<engine::objects::ObjectWorld*>{context}, objectManager);
  doc.write();
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ObjectTestWorld::load(const std::string& yaml)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize("objectManager", gsl_lite::not_null<engine::objects::ObjectWorld*>{this}, objectManager);
}

void ObjectTestWorld::runEffect(std::size_t id, engine::objects::Object* /*object*/)
{
  calls.emplace_back("effect " + std::to_string(id));
}

void ObjectTestWorld::saveSkeleton(const std::shared_ptr<engine::SkeletalModelNode>& skeleton,
  const serialization::Serializer<engine::objects::ObjectWorld>& ser)
{
  // A test must set skeletonSaver before anything calls saveSkeleton, and skeletonLoader likewise
  // before loadSkeleton.
  gsl_Expects(skeletonSaver != nullptr);
  skeletonSaver(skeleton, ser);
}

void ObjectTestWorld::loadSkeleton(std::shared_ptr<engine::SkeletalModelNode>& skeleton,
  const serialization::Deserializer<engine::objects::ObjectWorld>& ser)
{
  gsl_Expects(skeletonLoader != nullptr);
  skeletonLoader(skeleton, ser);
}
} // namespace testsupport::testworld
