/*
 * Checks the object factory: the table from item type to factory and its kind, counts of kinds
 * across the table, choosing a placeholder from the models and sprites a level has, and creating
 * objects from level items and saves. Types with no table entry are logged and skipped when they
 * come from a level, unsupported types throw whether they come from a level or from a save, and a
 * saved type with no entry, model or sprites is a serialization error. The creation tests switch
 * the world to the factory with useFactory, and the save tests write the save before they switch.
 */
#include "engine/objects/objectfactory.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "objecttesting.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace engine;
using namespace engine::objects;
using namespace engine::objects::testing;
using testsupport::LogCapture;
using testsupport::testworld::ObjectTestWorld;
namespace severity = boost::log::trivial;

namespace
{
// The message of what the call throws, or "no failure".
template <typename TException, typename TCall> std::string failure(const TCall& call)
{
  // Any other exception type passes through to the test.
  try
  {
    call();
  }
  catch(const TException& e)
  {
    return e.what();
  }
  return "no failure";
}

TEST(ObjectFactoryTest, TableEntriesHaveTheirKindsAndOwnInstances)
{
  struct Case
  {
    QX1ItemId type;
    std::optional<FactoryKind> kind;
  };
  for(const auto& [type, kind] : {Case{QX1ItemId::DinoWarrior, FactoryKind::Unsupported},
        Case{QX1ItemId::Fish, FactoryKind::Unsupported},
        Case{QX1ItemId::Skateboard, FactoryKind::Unsupported},
        Case{QX1ItemId::WallSwitch, FactoryKind::Model},
        Case{QX1ItemId::BridgeTilt2, FactoryKind::Model},
        Case{QX1ItemId::Door8, FactoryKind::Model},
        Case{QX1ItemId::PuzzleDone4, FactoryKind::Model},
        Case{QX1ItemId::Keyhole4, FactoryKind::Model},
        Case{QX1ItemId::ScionPiece1, FactoryKind::Sprite},
        Case{QX1ItemId::MidasGoldTouch, FactoryKind::Model},
        Case{QX1ItemId::PassportOpening, std::nullopt},
        Case{QX1ItemId::VesksHomePolaroid, FactoryKind::Model},
        Case{QX1ItemId::LightningEmitter, FactoryKind::Model},
        Case{QX1ItemId::SavegameCrystal, FactoryKind::HiddenModel},
        Case{QX1ItemId::Sunglasses, FactoryKind::HiddenModel},
        Case{QX1ItemId::CameraTarget, FactoryKind::HiddenModel},
        Case{QX1ItemId::PistolsSprite, FactoryKind::Sprite},
        Case{QX1ItemId::LargeMedipackSprite, FactoryKind::Sprite},
        Case{QX1ItemId::Puzzle4Sprite, FactoryKind::Sprite},
        Case{QX1ItemId::LeadBarSprite, FactoryKind::Sprite},
        Case{QX1ItemId::Key1Sprite, FactoryKind::Sprite},
        Case{QX1ItemId::Item142, FactoryKind::Sprite},
        Case{QX1ItemId::ScionPiece2, FactoryKind::Sprite},
        Case{QX1ItemId::Puzzle1Sprite, FactoryKind::Sprite},
        Case{static_cast<QX1ItemId>(200), std::nullopt}})
  {
    // A kind and a factory appear together: nullopt means no factory at all.
    EXPECT_EQ(getFactoryKind(type), kind) << static_cast<int>(type);
    EXPECT_EQ(getFactory(type) != nullptr, kind.has_value()) << static_cast<int>(type);
  }
  // Two entries of the same kind still have separate factory instances.
  EXPECT_NE(getFactory(QX1ItemId::DinoWarrior), getFactory(QX1ItemId::Fish)) << "a factory per entry";
  // The table is a single object returned by reference.
  EXPECT_EQ(&getFactoryTable(), &getFactoryTable());
}

// The whole table: every type the game's levels place, by the kind of factory that builds it.
TEST(ObjectFactoryTest, TheTableHoldsEveryEntryByKind)
{
  std::map<FactoryKind, std::size_t> byKind;
  for(const auto& [type, factory] : getFactoryTable())
  {
    ASSERT_NE(factory, nullptr) << static_cast<int>(type);
    const auto kind = getFactoryKind(type);
    ASSERT_TRUE(kind.has_value()) << static_cast<int>(type);
    ++byKind[*kind];
  }
  // 94 + 24 + 3 + 2 + 3 = 126, so every entry has one of these five kinds.
  EXPECT_EQ(getFactoryTable().size(), 126u);
  EXPECT_EQ(byKind[FactoryKind::Model], 94u);
  EXPECT_EQ(byKind[FactoryKind::Sprite], 24u);
  EXPECT_EQ(byKind[FactoryKind::Unsupported], 3u);
  EXPECT_EQ(byKind[FactoryKind::WalkingMutant], 2u);
  EXPECT_EQ(byKind[FactoryKind::HiddenModel], 3u);
}

TEST(ObjectFactoryTest, APlaceholderIsChosenByWhatTheLevelHasOfTheType)
{
  ObjectTestWorld world{{smallRoom()}, false};
  const world::SkeletalModelType model{};
  const world::SpriteSequence sequence{};
  world.models[71] = &model;
  world.spriteSequences[71] = &sequence;
  world.spriteSequences[141] = &sequence;

  // Type 71 has both a model and sprites, 141 has sprites only, and 152 has neither.
  EXPECT_EQ(findFallback(world, core::TypeId{uint16_t{71}}), Fallback::Stub) << "a model wins over sprites";
  EXPECT_EQ(findFallback(world, core::TypeId{uint16_t{141}}), Fallback::Sprite);
  EXPECT_EQ(findFallback(world, core::TypeId{uint16_t{152}}), Fallback::None);
}

TEST(ObjectFactoryTest, ALevelItemOfAnUnknownTypeIsLoggedAndSkippedAndTheOthersAreStillCreated)
{
  ObjectTestWorld world{{smallRoom()}, false};
  world.useFactory = true;
  const LogCapture log;

  // An unknown type gives nullptr and an error, not an exception.
  EXPECT_EQ(createObject(world, itemAt(152, 1, 1), 0), nullptr);
  EXPECT_EQ(log.messages(severity::error),
    std::vector<std::string>{"Failed to find an appropriate animated model for object type 152"});

  // the manager goes on past an item without an object, keeping its id unused
  world.objectManager.createObjects(world, {itemAt(152, 1, 1), itemAt(153, 1, 2)});
  // Both items used up an id though neither became an object, and the error count grows from 1 to
  // 3.
  EXPECT_EQ(world.objectManager.getObjectCounter(), 2);
  EXPECT_EQ(log.messages(severity::error).size(), 3u);

  auto outside = itemAt(152, 1, 1);
  outside.room = 1;
  // Room 1 is past the single room, and the message names the item index passed in, 0.
  EXPECT_EQ(failure<std::out_of_range>([&] { (void)createObject(world, outside, 0); }),
    "item 0 of type 152 lies in room 1, past the 1 rooms");
}

TEST(ObjectFactoryTest, UnsupportedTypesAreRefusedFromALevelAndFromASave)
{
  for(const auto& [type, name] : {std::pair{uint16_t{25}, "DinoWarrior"}, std::pair{uint16_t{26}, "Fish"},
        std::pair{uint16_t{29}, "Skateboard"}})
  {
    ObjectTestWorld world{{smallRoom()}, false};
    LogCapture log;
    world.useFactory = true;
    EXPECT_EQ(failure<std::runtime_error>([&] { (void)createObject(world, itemAt(type, 1, 1), 0); }),
      "unsupported object type");
    EXPECT_EQ(log.messages(severity::fatal), std::vector<std::string>{std::string{"Object type "} + name + " is not supported"});

    // a savegame holding the type, written by a world that could make it
    world.useFactory = false;
    // Without the factory the test world can build the type, so a save of it can be written.
    world.objectManager.createObjects(world, {itemAt(type, 1, 1)});
    const auto yaml = world.save();
    world.useFactory = true;
    log.clear();
    EXPECT_EQ(failure<std::runtime_error>([&] { world.load(yaml); }), "unsupported object type");
    // Loading through the factory refuses it again, and this message has no type name.
    EXPECT_EQ(log.messages(severity::fatal), std::vector<std::string>{"Object type is not supported"});
  }
}

// 200 has no table entry, and the world has no model or sprites for it.
TEST(ObjectFactoryTest, ASavedObjectOfATypeWithoutEntryModelOrSpritesIsADataErrorNamingTheObject)
{
  ObjectTestWorld world{{smallRoom()}, false};
  world.objectManager.createObjects(world, {itemAt(200, 1, 1)});
  const auto yaml = world.save();
  world.useFactory = true;
  try
  {
    world.load(yaml);
    ADD_FAILURE() << "loaded";
  }
  catch(const serialization::Exception& e)
  {
    EXPECT_STREQ(e.what(), "Cannot create unknown object type 200");
    // The key path points at the failing object's value in the save.
    EXPECT_EQ(e.keyPath(), "objectManager.objects[0].value");
  }
}
} // namespace
