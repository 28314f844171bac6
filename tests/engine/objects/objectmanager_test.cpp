/*
 * Drives ObjectManager through an ObjectTestWorld and checks its tick, its handing out of ids and
 * its savegame format. createObjects turns loader items into objects whose ids follow the item
 * order, and registerObject and registerDynamicObject add objects later. update runs one tick, and
 * the world records each step as a string in world.calls. world.save and world.load round-trip the
 * manager through YAML, which the tests read with keysOf and savedObject or alter with regular
 * expressions to make loading fail. Item type 0 becomes the player and type 7 a plain object,
 * while world.noObjectTypes lists types that yield no object.
 */
#include "engine/objectmanager.h"
#include "objecttesting.h"
#include "render/scene/node.h"
#include "serialization/exception.h"
#include "serialization/yamldocument.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>
#include <regex>

using namespace engine;
using namespace engine::objects;
using namespace engine::objects::testing;
using namespace core::literals;
using testsupport::testworld::ObjectTestWorld;
using testsupport::testworld::TestObject;

namespace
{
// Item flags that put a created object into the active list, as the counts of getActiveObjects
// below show; an item with only 0x0100 set stays out of that list.
constexpr uint16_t AllActivationBits = 0x3E00;

// Looks the id up and casts the result to TestObject, so the result is null both for an unused id
// and for an object of another class; callers that dereference it rely on the id holding a
// TestObject.
std::shared_ptr<TestObject> testObject(const ObjectManager& manager, uint16_t id)
{
  return std::dynamic_pointer_cast<TestObject>(manager.getObject(id));
}

// Wraps a TestObject in the manager's ObjectPtr so that it can be passed to registerObject and
// registerDynamicObject.
ObjectManager::ObjectPtr held(const std::shared_ptr<TestObject>& object)
{
  return ObjectManager::ObjectPtr{std::static_pointer_cast<Object>(object)};
}

// The keys of a map node, in file order.
std::vector<std::string> keysOf(const serialization::ConstNodeRef& node)
{
  std::vector<std::string> keys;
  // Walks the children through first_child and next_sibling, so the keys keep their emitted order,
  // which the key order checks depend on.
  for(auto child = node.first_child(); child.valid(); child = child.next_sibling())
    keys.emplace_back(child.key());
  return keys;
}

// The saved map of the object under the id.
serialization::ConstNodeRef savedObject(const serialization::YAMLDocument<true>& doc, uint16_t id)
{
  // The saved objects form a sequence of key/value maps, and the id is compared as decimal text,
  // so id 1 matches the key "1".
  for(auto entry = doc.root().find_child("objectManager").find_child("objects").first_child(); entry.valid();
      entry = entry.next_sibling())
    if(entry.find_child("key").val() == std::to_string(id))
      return entry.find_child("value");
  // On a miss the test is marked as failed but goes on with a default node instead of stopping.
  ADD_FAILURE() << "no saved object " << id;
  return {};
}

TEST_F(ObjectsTest, ATickShowsAndLightsEveryObjectThenUpdatesTheActiveOnesAndThePlayerLast)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  // item 2 yields no object: its id stays unused
  world.noObjectTypes = {9};
  // Ids follow the item positions: the type 7 objects get 0, 3 and 4, and the player gets 1. Id 2
  // is skipped for type 9, so the counter reaches 5, and only ids 0, 1 and 4, which carry
  // AllActivationBits, are active.
  manager.createObjects(world, {itemAt(7, 1, 1, AllActivationBits), itemAt(0, 1, 2, AllActivationBits), itemAt(9, 2, 2),
                                 itemAt(7, 2, 1, 0x0100), itemAt(7, 2, 2, AllActivationBits)});
  EXPECT_EQ(manager.getObjectCounter(), 5);
  EXPECT_EQ(manager.getObject(2), nullptr);
  ASSERT_EQ(manager.getActiveObjects().size(), 3u);

  const auto dynamic = world.makeObjectAt({1536_len, 512_len, 1536_len});
  dynamic->name = "dynamic";
  manager.registerDynamicObject(held(dynamic));
  // Registering the same dynamic object a second time leaves a single entry, as the size check
  // shows.
  manager.registerDynamicObject(held(dynamic));
  ASSERT_EQ(manager.getDynamicObjects().size(), 1u);

  world.calls.clear();
  manager.update(false);
  // The dynamic object is lit first, then every registered object in id order, with id 2 absent.
  // Next come the updates of the active objects other than the player, in active-list order. Last
  // come the player's update and a second lighting of the player.
  EXPECT_EQ(world.calls, (std::vector<std::string>{"dynamic lighting", "#0 lighting", "#1 lighting", "#3 lighting",
                           "#4 lighting", "#0 update", "#4 update", "#1 update", "#1 lighting"}));
  EXPECT_FALSE(testObject(manager, 3)->getNode()->isVisible()) << "bit 8 of the flags starts the item invisible";
  EXPECT_TRUE(testObject(manager, 4)->getNode()->isVisible());
}

TEST_F(ObjectsTest, UpdatesRunOnTheTicksSnapshotAndKilledObjectsLeaveAtItsEndOnce)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  manager.createObjects(
    world, {itemAt(0, 1, 1), itemAt(7, 1, 2, AllActivationBits), itemAt(7, 2, 2, AllActivationBits), itemAt(7, 2, 1)});
  // Item order gives the ids: the player is 0, the two active objects are 1 and 2, and the
  // inactive item is 3.
  const auto first = testObject(manager, 1);
  const auto second = testObject(manager, 2);
  const auto idle = testObject(manager, 3);

  // the first kills the second (twice) and activates the idle one during the tick
  first->onUpdate = [&](TestObject&)
  {
    second->kill();
    // The repeated kill is a duplicate: the object still has to leave the registry only once, at
    // the end of the tick.
    second->kill();
    EXPECT_EQ(manager.getObject(2), second) << "still registered until the end of the tick";
    idle->activate();
  };
  manager.update(false);
  EXPECT_EQ(second->updates, 1) << "killed during the tick after the snapshot was taken";
  EXPECT_EQ(idle->updates, 0) << "activated during the tick";
  // After the tick the killed object is out of the registry, inactive and has its activation state
  // locked, so 3 of the 4 objects remain.
  EXPECT_EQ(manager.getObject(2), nullptr);
  EXPECT_FALSE(second->isActive);
  EXPECT_TRUE(second->m_state.activationState.locked);
  EXPECT_EQ(manager.getObjects().size(), 3u);

  first->onUpdate = nullptr;
  manager.update(false);
  EXPECT_EQ(idle->updates, 1);
  // Purging does not lower the counter. Four items were created, so it stays at 4 although only 3
  // objects remain.
  EXPECT_EQ(manager.getObjectCounter(), 4) << "the purged id is not handed out again";

  // objects without an update function never enter the list
  idle->hasUpdateFunction = false;
  // With hasUpdateFunction false, activate leaves the object inactive and also resets an Active
  // trigger state to Inactive, so only object 1 remains in the list.
  idle->deactivate();
  idle->m_state.triggerState = TriggerState::Active;
  idle->activate();
  EXPECT_FALSE(idle->isActive);
  EXPECT_EQ(idle->m_state.triggerState, TriggerState::Inactive);
  EXPECT_EQ(manager.getActiveObjects().size(), 1u);

  // an unregistered object is not activated
  const auto stray = world.makeObjectAt({1536_len, 512_len, 1536_len});
  stray->activate();
  EXPECT_EQ(manager.getActiveObjects().size(), 1u);
}

TEST_F(ObjectsTest, GodModeKeepsALivingPlayerAt1000Health)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  manager.createObjects(world, {itemAt(0, 1, 1)});
  // Each case holds god mode, the starting health and the health after one tick. A positive health
  // is raised to 1000, 0 or below is left as it is, and without god mode 500 stays 500.
  const std::tuple<bool, int32_t, int32_t> cases[] = {
    {true, 1, 1000}, {true, 999, 1000}, {true, 0, 0}, {true, -16384, -16384}, {false, 500, 500}};
  for(const auto& [godMode, health, expected] : cases)
  {
    SCOPED_TRACE(health);
    manager.getVesk().m_state.health = core::Health{health};
    manager.update(godMode);
    EXPECT_EQ(manager.getVesk().m_state.health, core::Health{expected});
  }
}

TEST_F(ObjectsTest, CompanionsGetIdsAfterTheItemsUpTo0xFFFE)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  // The two items take ids 0 and 1, so the companion registered next gets id 2 and the counter
  // moves to 3.
  manager.createObjects(world, {itemAt(0, 1, 1), itemAt(7, 1, 2)});
  const auto companion = world.makeObjectAt({1536_len, 512_len, 1536_len});
  manager.registerObject(held(companion));
  EXPECT_EQ(manager.getObject(2), companion);
  EXPECT_EQ(manager.getObjectCounter(), 3);

  // The counter is raised by rewriting the saved text and loading it, so the next registration
  // gets 0xFFFE.
  const auto saved = std::regex_replace(world.save(), std::regex{"objectCounter: 3"}, "objectCounter: 65534");
  world.load(saved);
  ASSERT_EQ(manager.getObjectCounter(), 0xFFFE);
  manager.registerObject(held(world.makeObjectAt({1536_len, 512_len, 1536_len})));
  ASSERT_NE(manager.getObject(0xFFFE), nullptr);
  try
  {
    // Registering at 0xFFFE throws, yet the counter still moves on to 0xFFFF. The object count
    // stays at 4, for ids 0, 1, 2 and 0xFFFE.
    manager.registerObject(held(companion));
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Artificial object counter exceeded");
  }
  EXPECT_EQ(manager.getObjectCounter(), 0xFFFF);
  EXPECT_EQ(manager.getObjects().size(), 4u);
}

TEST_F(ObjectsTest, SavingKeepsIdsTheCounterThePlayerAndTheActiveList)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  world.noObjectTypes = {9};
  // Type 9 yields no object, so id 0 stays unused. The first type 7 item gets 1, the player 2 and
  // the second type 7 item 3.
  manager.createObjects(
    world, {itemAt(9, 1, 1), itemAt(7, 1, 2, AllActivationBits), itemAt(0, 2, 2), itemAt(7, 2, 1, AllActivationBits)});
  const auto second = testObject(manager, 3);
  // Deactivating and then reactivating object 3 moves it to the end of the active list, behind
  // object 1.
  second->deactivate();
  second->activate(); // now after the first
  testObject(manager, 1)->m_state.touchBits.set(1);
  testObject(manager, 1)->m_state.rotation.y = 90_deg;
  const auto dynamic = world.makeObjectAt({1536_len, 512_len, 1536_len});
  manager.registerDynamicObject(held(dynamic));
  // The dynamic object is active as well, which makes 3 active entries, but the saved active list
  // holds only the registered ones.
  dynamic->activate();
  ASSERT_EQ(manager.getActiveObjects().size(), 3u);

  const auto yaml = world.save();
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const auto root = doc.root().find_child("objectManager");
  EXPECT_EQ(keysOf(root), (std::vector<std::string>{"objectCounter", "objects", "vesk", "activeObjects"}));
  const auto object = savedObject(doc, 1);
  EXPECT_EQ(keysOf(object), (std::vector<std::string>{"@type", "@location", "state", "hasUpdateFunction", "isActive"}));
  EXPECT_EQ(keysOf(object.find_child("state")),
    (std::vector<std::string>{"location", "type", "rotation", "speed", "fallspeed", "currentAnimState", "goalAnimState",
      "requiredAnimState", "health", "triggerState", "timer", "activationState", "floor", "touchBits", "falling",
      "isHit", "collidable", "alreadyLookedAt"}));
  // Bit 1 is set, and the 32 characters are written with bit 0 first, so the 1 sits in the second
  // place; the load below reads it back as the value 2.
  EXPECT_EQ(object.find_child("state").find_child("touchBits").val(), "01000000000000000000000000000000");
  EXPECT_EQ(object.find_child("state").find_child("triggerState").val(), "1");
  EXPECT_EQ(keysOf(root.find_child("activeObjects")).size(), 2u) << "the dynamic object is left out";

  // play on, then load: the saved objects come back under their ids, the player and the active list with them
  manager.update(false);
  manager.registerObject(held(world.makeObjectAt({1536_len, 512_len, 1536_len})));
  world.load(yaml);
  // The counter and the objects come back as saved: counter 4, ids 1 to 3, and no object under the
  // unused id 0.
  EXPECT_EQ(manager.getObjectCounter(), 4);
  EXPECT_EQ(manager.getObjects().size(), 3u);
  EXPECT_EQ(manager.getObject(0), nullptr);
  const auto loaded = testObject(manager, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_state.touchBits.to_ulong(), 2u);
  EXPECT_EQ(loaded->m_state.rotation.y, 90_deg);
  // itemAt(7, 1, 2) placed the item at x = 1*1024 + 512 = 1536, y = 512 and z = 2*1024 + 512 =
  // 2560.
  EXPECT_EQ(loaded->m_state.location.position, (core::GenericVec<core::Length>{1536_len, 512_len, 2560_len}));
  EXPECT_TRUE(loaded->isActive);
  EXPECT_EQ(loaded->getNode()->getParent(), world.rooms[0].node) << "the lazy step puts the node into the room";
  // The player reference points at the loaded object with id 2.
  EXPECT_EQ(&manager.getVesk(), manager.getObject(2).get());
  std::vector<Object*> active;
  for(const auto& entry : manager.getActiveObjects())
    active.emplace_back(entry.get().get());
  EXPECT_EQ(active, (std::vector<Object*>{manager.getObject(1).get(), manager.getObject(3).get()}));
  // Saving again yields identical text, so save and load round-trip exactly.
  EXPECT_EQ(world.save(), yaml);
}

TEST_F(ObjectsTest, LoadingFailsOnMissingKeysAndUnknownIds)
{
  ObjectTestWorld world{{smallRoom()}};
  auto& manager = world.objectManager;
  manager.createObjects(world, {itemAt(0, 1, 1), itemAt(7, 1, 2, AllActivationBits)});
  const auto yaml = world.save();

  // Runs a load on altered text and returns the exception message, or "no failure" when the load
  // succeeds.
  const auto failure = [&world](const std::string& text)
  {
    try
    {
      world.load(text);
    }
    catch(const std::exception& e)
    {
      return std::string{e.what()};
    }
    return std::string{"no failure"};
  };
  // Deleting every isActive line strips that key from each saved object.
  EXPECT_EQ(failure(std::regex_replace(yaml, std::regex{"\n *isActive: [01]"}, "")), "Node isActive not defined");
  // what a failed load left, the frame and the tick walk as plain pointers: never the objects it dropped
  std::vector<Object*> kept;
  for(const auto& [id, object] : manager.getObjects())
    kept.emplace_back(object.get().get());
  // The id-ordered list must equal the map's entries in their iteration order after the failed
  // load.
  EXPECT_EQ(std::vector<Object*>(manager.getObjectsInIdOrder().begin(), manager.getObjectsInIdOrder().end()), kept);
  EXPECT_EQ(
    failure(std::regex_replace(yaml, std::regex{"\n *activeObjects:[\\s\\S]*"}, "")), "Node activeObjects not defined");
  // $& inserts the whole match, which ends in the 1, so the first active id 1 becomes 17, an id
  // that has no object.
  EXPECT_EQ(failure(std::regex_replace(yaml, std::regex{"(activeObjects:\n *- )1"}, "$&7")), "invalid map<K, T> key");
  // The player id changes from 0 to 5, which no saved object has.
  EXPECT_EQ(
    failure(std::regex_replace(yaml, std::regex{"vesk:\n *id: 0"}, "vesk:\n    id: 5")), "invalid map<K, T> key");
}
} // namespace
