/*
 * Turns level items and saved-object nodes into game objects through one static table that maps
 * each item id to a factory instance. Each table range names a factory kind, getFactoryTable
 * expands the ranges into one instance per id, and createObject and create look the id up there.
 * Model factories attach the new object to its room's node, customise it and then snap its pose,
 * while sprite factories leave the attaching to the object's constructor. Ids without an entry get
 * a placeholder that findFallback picks from what the level holds, and it picks the same way on
 * the level path and on the savegame path.
 */
#include "objectfactory.h"

#include "core/elementat.h"
#include "core/logging.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/room.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/item.h"
#include "object.h"
#include "render/scene/node.h"
#include "serialization/exception.h"
#include "serialization/quantity.h"
#include "serialization/string.h"
#include "animating.h"
#include "atlanteanlava.h"
#include "barricade.h"
#include "bear.h"
#include "bat.h"
#include "block.h"
#include "boulder.h"
#include "bridgeflat.h"
#include "centaurmutant.h"
#include "collapsiblefloor.h"
#include "crocodile.h"
#include "cutsceneactor.h"
#include "dart.h"
#include "dartgun.h"
#include "door.h"
#include "doppelganger.h"
#include "earthquake.h"
#include "fallingceiling.h"
#include "flameemitter.h"
#include "gorilla.h"
#include "gunmen.h"
#include "hatchers.h"
#include "keyhole.h"
#include "lion.h"
#include "midasgoldtouch.h"
#include "motorboat.h"
#include "lightningemitter.h"
#include "mummy.h"
#include "mutant.h"
#include "pickupobject.h"
#include "puzzlehole.h"
#include "quessa.h"
#include "rat.h"
#include "raptor.h"
#include "scionpiece.h"
#include "skateboardkid.h"
#include "slammingdoors.h"
#include "slopedbridge.h"
#include "spriteobject.h"
#include "stubobject.h"
#include "suspendedshack.h"
#include "swingingblade.h"
#include "switch.h"
#include "swordofdamocles.h"
#include "tallblock.h"
#include "teethspikes.h"
#include "thorhammerblock.h"
#include "thorhammerhandle.h"
#include "tolvan.h"
#include "torsoboss.h"
#include "trapdoor.h"
#include "trex.h"
#include "veskobject.h"
#include "waterfallmist.h"
#include "wolf.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::objects
{
// Builds the objects of the types its table entries map to it. Holds no state.
class ObjectFactory
{
public:
  // Copying and moving are deleted. Factories are used through base pointers held in the table, or
  // as short-lived temporaries that other factories delegate to.
  ObjectFactory() = default;
  ObjectFactory(const ObjectFactory&) = delete;
  ObjectFactory(ObjectFactory&&) = delete;
  ObjectFactory& operator=(const ObjectFactory&) = delete;
  ObjectFactory& operator=(ObjectFactory&&) = delete;
  virtual ~ObjectFactory() = default;

  // Builds the object of the level item with the given index. The result is never null; failures
  // are thrown.
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& world, const loader::file::Item& item, std::size_t index) const = 0;
  // The location has already been read by create, and the deserializer is still positioned on the
  // saved-object node for the object's own deserialize.
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& location, const serialization::Deserializer<ObjectWorld>& ser) const = 0;
  [[nodiscard]] virtual FactoryKind getKind() const noexcept = 0;
};

namespace
{
// Ids that have no enumerator name give an empty string, so messages print nothing in place of the
// name.
const char* typeName(core::TypeId type)
{
  const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type.get()));
  return name != nullptr ? name : "";
}

// The bounds-checked lookup is delegated to core::elementAt, with a lambda that supplies context
// text naming the item's index.
const world::Room& getItemRoom(const FactoryWorld& world, const loader::file::Item& item, std::size_t index)
{
  return core::elementAt(world.getRooms(), item.room, [index] { return "item " + std::to_string(index) + " lies in room"; });
}

// The model a level item is drawn with; a level without it cannot be played.
const world::SkeletalModelType& requireModel(
  const FactoryWorld& world, core::TypeId modelType, const loader::file::Item& item, std::size_t index)
{
  // The model id is separate from item.type so that WalkingMutantFactory can look up another
  // type's model while the messages still name the item's own type.
  if(const auto* model = world.findAnimatedModelForType(modelType); model != nullptr)
    return *model;
  // the player character is named as the player knows it, not by item and type numbers
  if(static_cast<QX1ItemId>(item.type.get()) == QX1ItemId::Vesk)
    BOOST_THROW_EXCEPTION(MissingModel{"the level has no model for the player character"});
  // Other items are named by index, id and enumerator name, so a broken level shows which entry to
  // look at.
  BOOST_THROW_EXCEPTION(MissingModel{"the level has no model for the item's type (item " + std::to_string(index) +
                                     " of type " + std::to_string(item.type.get()) + " " + typeName(item.type) + ")"});
}

// The first sprite of the sprite sequence a level item is drawn with; a level without it cannot be played.
const world::Sprite& requireSprite(const FactoryWorld& world, const loader::file::Item& item, std::size_t index)
{
  // A sequence with no sprites counts as missing, because the object is always built from
  // sprites[0].
  if(const auto* sequence = world.findSpriteSequenceForType(item.type);
     sequence != nullptr && !sequence->sprites.empty())
    return sequence->sprites[0];
  // Missing sprites throw plain std::runtime_error, not MissingModel, so callers that catch
  // MissingModel do not see this case.
  BOOST_THROW_EXCEPTION(
    std::runtime_error{"the level has no sprite for the item's type (item " + std::to_string(index) + " of type " +
                       std::to_string(item.type.get()) + " " + typeName(item.type) + ")"});
}

// The deserializer's context must really be a FactoryWorld. Any other ObjectWorld fails the
// gsl_Expects contract instead of continuing with a null world.
FactoryWorld& getFactoryWorld(const serialization::Deserializer<ObjectWorld>& ser)
{
  auto* world = dynamic_cast<FactoryWorld*>(ser.context.get());
  gsl_Expects(world != nullptr);
  return *world;
}

// Puts a new model object under its room's node, lets the game flow customise it and snaps its drawn pose.
void placeModelObject(FactoryWorld& world,
  const world::Room& room,
  const loader::file::Item& item,
  const gsl_lite::not_null<std::shared_ptr<Object>>& object)
{
  // The room node is required before the object's node can be added under it.
  gsl_Expects(room.node != nullptr);
  render::scene::addChild(gsl_lite::make_not_null(room.node), gsl_lite::make_not_null(object->getNode()));
  // customizeObject runs after the object is in the scene, and snapTransform runs last, after
  // customisation.
  world.customizeObject(item.type, object);
  object->snapTransform();
}

// T: the level constructor (name, world, room, item, model) and the loading constructor (world, location).
template <typename T> class ModelFactory final : public ObjectFactory
{
public:
  // The room is resolved before the model, so an item with both a bad room and a missing model
  // reports the room.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& world, const loader::file::Item& item, std::size_t index) const override
  {
    const auto& room = getItemRoom(world, item, index);
    const auto* model = &requireModel(world, item.type, item, index);
    gsl_lite::not_null<std::shared_ptr<Object>> object{
      std::make_shared<T>(formatObjectName(item.type, index), &world, &room, item, model)};
    placeModelObject(world, room, item, object);
    return object;
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& location, const serialization::Deserializer<ObjectWorld>& ser) const override
  {
    // The loading constructor gets only the world and location. Everything else, including what
    // the level constructor took from the item and model, must come from deserialize.
    auto object = std::make_shared<T>(&getFactoryWorld(ser), location);
    object->deserialize(ser);
    return gsl_lite::not_null<std::shared_ptr<Object>>{std::move(object)};
  }

  [[nodiscard]] FactoryKind getKind() const noexcept override
  {
    return FactoryKind::Model;
  }
};

// T: the level constructor (name, world, room, item, sprite), which attaches its own node, and the loading
// constructor (name, world, location).
template <typename T> class SpriteFactory final : public ObjectFactory
{
public:
  // Unlike ModelFactory, this does not call placeModelObject: the sprite constructor attaches its
  // own node, and no snapTransform follows. customizeObject is still called.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& world, const loader::file::Item& item, std::size_t index) const override
  {
    const auto& room = getItemRoom(world, item, index);
    const auto* sprite = &requireSprite(world, item, index);
    gsl_lite::not_null<std::shared_ptr<Object>> object{
      std::make_shared<T>(formatObjectName(item.type, index), &world, &room, item, sprite)};
    world.customizeObject(item.type, object);
    return object;
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& location, const serialization::Deserializer<ObjectWorld>& ser) const override
  {
    // The name is read before construction because the sprite loading constructor takes it as an
    // argument, unlike the model loading constructor.
    std::string name;
    ser("@name", name);
    auto object = std::make_shared<T>(name, &getFactoryWorld(ser), location);
    object->deserialize(ser);
    return gsl_lite::not_null<std::shared_ptr<Object>>{std::move(object)};
  }

  [[nodiscard]] FactoryKind getKind() const noexcept override
  {
    return FactoryKind::Sprite;
  }
};

// The walking mutants are drawn with the flying mutant's model; they load as flying mutants do.
class WalkingMutantFactory final : public ObjectFactory
{
public:
  // The model is looked up under the FlyingMutant id, but the object name and the customisation
  // use the item's own type.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& world, const loader::file::Item& item, std::size_t index) const override
  {
    const auto& room = getItemRoom(world, item, index);
    const auto* model
      = &requireModel(world, core::TypeId{static_cast<uint16_t>(QX1ItemId::FlyingMutant)}, item, index);
    gsl_lite::not_null<std::shared_ptr<Object>> object{
      std::make_shared<WalkingMutant>(formatObjectName(item.type, index), &world, &room, item, model)};
    placeModelObject(world, room, item, object);
    return object;
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& location, const serialization::Deserializer<ObjectWorld>& ser) const override
  {
    // Loading does not look up a model, so it is the same as ModelFactory<WalkingMutant>. A
    // temporary of that factory does the work.
    return ModelFactory<WalkingMutant>{}.createFromSave(location, ser);
  }

  [[nodiscard]] FactoryKind getKind() const noexcept override
  {
    return FactoryKind::WalkingMutant;
  }
};

// Types the game has items of but no objects for.
class UnsupportedObjectFactory final : public ObjectFactory
{
public:
  // A level containing such an item cannot be loaded. The fatal log names the type, and the
  // exception text is generic.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& /*world*/, const loader::file::Item& item, std::size_t /*index*/) const override
  {
    BOOST_LOG_TRIVIAL(fatal) << "Object type " << typeName(item.type) << " is not supported";
    BOOST_THROW_EXCEPTION(std::runtime_error{"unsupported object type"});
  }

  // There is no type in reach here, so the log cannot name one.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& /*location*/, const serialization::Deserializer<ObjectWorld>& /*ser*/) const override
  {
    BOOST_LOG_TRIVIAL(fatal) << "Object type is not supported";
    BOOST_THROW_EXCEPTION(std::runtime_error{"unsupported object type"});
  }

  [[nodiscard]] FactoryKind getKind() const noexcept override
  {
    return FactoryKind::Unsupported;
  }
};

// The skeleton loses its parts, so nothing is drawn while the node, its place in the scene, its children and its
// animation stay.
void hideModel(Object& object)
{
  // The reference cast throws std::bad_cast for an object that is not a ModelObject.
  dynamic_cast<ModelObject&>(object).getSkeleton()->clearMeshParts();
}

// A placeholder model object that draws nothing; a new one is customised again once hidden.
class HiddenModelFactory final : public ObjectFactory
{
public:
  // Inside ModelFactory::createNew, customizeObject has already run once through placeModelObject,
  // so a type without a game-flow customisation throws there before hiding.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createNew(
    FactoryWorld& world, const loader::file::Item& item, std::size_t index) const override
  {
    auto object = ModelFactory<StubObject>{}.createNew(world, item, index);
    hideModel(*object);
    world.customizeObject(item.type, object);
    return object;
  }

  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> createFromSave(
    const Location& location, const serialization::Deserializer<ObjectWorld>& ser) const override
  {
    // The loading path hides the model again, but it does not customise, which matches
    // ModelFactory::createFromSave.
    auto object = ModelFactory<StubObject>{}.createFromSave(location, ser);
    hideModel(*object);
    return object;
  }

  [[nodiscard]] FactoryKind getKind() const noexcept override
  {
    return FactoryKind::HiddenModel;
  }
};

// A run of consecutive types sharing one factory kind; every type gets its own instance.
struct TableRange
{
  // first and last are inclusive, compared by their numeric value, so every id numerically between
  // them gets this factory.
  QX1ItemId first;
  QX1ItemId last;
  // Called once per id in the range when the table is built.
  std::shared_ptr<ObjectFactory> (*make)();
};

// A function template, so table entries can name a factory type through a plain function pointer
// without building an instance until the table is built.
template <typename TFactory> std::shared_ptr<ObjectFactory> makeFactory()
{
  return std::make_shared<TFactory>();
}

// Types whose classes are not built yet are left out and get the placeholder of the fallback.
const std::vector<TableRange>& getTableRanges()
{
  // The order of entries does not matter to the map, but ranges must not overlap: a second entry
  // for an id trips the assertion in getFactoryTable. Separate entries may share one class, as the
  // two mutant egg entries do. The local static is built once, on the first call.
  static const std::vector<TableRange> ranges{
    {QX1ItemId::Vesk, QX1ItemId::Vesk, &makeFactory<ModelFactory<VeskObject>>},
    {QX1ItemId::Wolf, QX1ItemId::Wolf, &makeFactory<ModelFactory<Wolf>>},
    {QX1ItemId::Bear, QX1ItemId::Bear, &makeFactory<ModelFactory<Bear>>},
    {QX1ItemId::Bat, QX1ItemId::Bat, &makeFactory<ModelFactory<Bat>>},
    {QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileInWater, &makeFactory<ModelFactory<Crocodile>>},
    {QX1ItemId::LionMale, QX1ItemId::Panther, &makeFactory<ModelFactory<Lion>>},
    {QX1ItemId::Gorilla, QX1ItemId::Gorilla, &makeFactory<ModelFactory<Gorilla>>},
    {QX1ItemId::RatOnLand, QX1ItemId::RatInWater, &makeFactory<ModelFactory<Rat>>},
    {QX1ItemId::TRex, QX1ItemId::TRex, &makeFactory<ModelFactory<TRex>>},
    {QX1ItemId::Raptor, QX1ItemId::Raptor, &makeFactory<ModelFactory<Raptor>>},
    {QX1ItemId::Doppelganger, QX1ItemId::Doppelganger, &makeFactory<ModelFactory<Doppelganger>>},
    {QX1ItemId::Mummy, QX1ItemId::Mummy, &makeFactory<ModelFactory<Mummy>>},
    {QX1ItemId::Dravik, QX1ItemId::Dravik, &makeFactory<ModelFactory<Dravik>>},
    {QX1ItemId::Tolvan, QX1ItemId::Tolvan, &makeFactory<ModelFactory<Tolvan>>},
    {QX1ItemId::SkateboardKid, QX1ItemId::SkateboardKid, &makeFactory<ModelFactory<SkateboardKid>>},
    {QX1ItemId::Cowboy, QX1ItemId::Cowboy, &makeFactory<ModelFactory<Cowboy>>},
    {QX1ItemId::Sarn, QX1ItemId::Sarn, &makeFactory<ModelFactory<Sarn>>},
    {QX1ItemId::FlyingMutant, QX1ItemId::FlyingMutant, &makeFactory<ModelFactory<FlyingMutant>>},
    {QX1ItemId::WalkingMutant1, QX1ItemId::WalkingMutant2, &makeFactory<WalkingMutantFactory>},
    {QX1ItemId::CentaurMutant, QX1ItemId::CentaurMutant, &makeFactory<ModelFactory<CentaurMutant>>},
    {QX1ItemId::Quessa, QX1ItemId::Quessa, &makeFactory<ModelFactory<Quessa>>},
    {QX1ItemId::TorsoBoss, QX1ItemId::TorsoBoss, &makeFactory<ModelFactory<TorsoBoss>>},
    {QX1ItemId::CentaurStatue, QX1ItemId::CentaurStatue, &makeFactory<ModelFactory<CentaurStatue>>},
    {QX1ItemId::MutantEggSmall, QX1ItemId::MutantEggSmall, &makeFactory<ModelFactory<MutantEgg>>},
    {QX1ItemId::MutantEggBig, QX1ItemId::MutantEggBig, &makeFactory<ModelFactory<MutantEgg>>},
    {QX1ItemId::DinoWarrior, QX1ItemId::Fish, &makeFactory<UnsupportedObjectFactory>},
    {QX1ItemId::VesksHomePolaroid, QX1ItemId::VesksHomePolaroid, &makeFactory<ModelFactory<StubObject>>},
    {QX1ItemId::SavegameCrystal, QX1ItemId::SavegameCrystal, &makeFactory<HiddenModelFactory>},
    {QX1ItemId::PistolsSprite, QX1ItemId::LargeMedipackSprite, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::Sunglasses, QX1ItemId::Sunglasses, &makeFactory<HiddenModelFactory>},
    {QX1ItemId::Puzzle1Sprite, QX1ItemId::Puzzle4Sprite, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::LeadBarSprite, QX1ItemId::LeadBarSprite, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::Key1Sprite, QX1ItemId::Key4Sprite, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::Item141, QX1ItemId::Item142, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::ScionPiece2, QX1ItemId::ScionPiece2, &makeFactory<SpriteFactory<PickupObject>>},
    {QX1ItemId::CameraTarget, QX1ItemId::CameraTarget, &makeFactory<HiddenModelFactory>},
    {QX1ItemId::Skateboard, QX1ItemId::Skateboard, &makeFactory<UnsupportedObjectFactory>},
    {QX1ItemId::LightningEmitter, QX1ItemId::LightningEmitter, &makeFactory<ModelFactory<LightningEmitter>>},
    {QX1ItemId::LavaParticleEmitter, QX1ItemId::LavaParticleEmitter, &makeFactory<ModelFactory<LavaParticleEmitter>>},
    {QX1ItemId::FlameEmitter, QX1ItemId::FlameEmitter, &makeFactory<ModelFactory<FlameEmitter>>},
    {QX1ItemId::SwingingBlade, QX1ItemId::SwingingBlade, &makeFactory<ModelFactory<SwingingBlade>>},
    {QX1ItemId::TeethSpikes, QX1ItemId::TeethSpikes, &makeFactory<ModelFactory<TeethSpikes>>},
    {QX1ItemId::Boulder, QX1ItemId::Boulder, &makeFactory<ModelFactory<Boulder>>},
    {QX1ItemId::Dart, QX1ItemId::Dart, &makeFactory<ModelFactory<Dart>>},
    {QX1ItemId::DartEmitter, QX1ItemId::DartEmitter, &makeFactory<ModelFactory<DartGun>>},
    {QX1ItemId::SlammingDoors, QX1ItemId::SlammingDoors, &makeFactory<ModelFactory<SlammingDoors>>},
    {QX1ItemId::SwordOfDamocles, QX1ItemId::SwordOfDamocles, &makeFactory<ModelFactory<SwordOfDamocles>>},
    {QX1ItemId::ThorHammerHandle, QX1ItemId::ThorHammerHandle, &makeFactory<ModelFactory<ThorHammerHandle>>},
    {QX1ItemId::ThorHammerBlock, QX1ItemId::ThorHammerBlock, &makeFactory<ModelFactory<ThorHammerBlock>>},
    {QX1ItemId::Barricade, QX1ItemId::Barricade, &makeFactory<ModelFactory<Barricade>>},
    {QX1ItemId::PushableBlock1, QX1ItemId::PushableBlock4, &makeFactory<ModelFactory<Block>>},
    {QX1ItemId::MovingBlock, QX1ItemId::MovingBlock, &makeFactory<ModelFactory<TallBlock>>},
    {QX1ItemId::FallingCeiling, QX1ItemId::FallingCeiling2, &makeFactory<ModelFactory<FallingCeiling>>},
    {QX1ItemId::FallingBlock, QX1ItemId::FallingBlock, &makeFactory<ModelFactory<CollapsibleFloor>>},
    {QX1ItemId::LiftingDoor, QX1ItemId::LiftingDoor, &makeFactory<ModelFactory<TrapDoorUp>>},
    {QX1ItemId::WallSwitch, QX1ItemId::WallSwitch, &makeFactory<ModelFactory<Switch>>},
    {QX1ItemId::UnderwaterSwitch, QX1ItemId::UnderwaterSwitch, &makeFactory<ModelFactory<UnderwaterSwitch>>},
    {QX1ItemId::Door1, QX1ItemId::Door8, &makeFactory<ModelFactory<Door>>},
    {QX1ItemId::Trapdoor1, QX1ItemId::Trapdoor2, &makeFactory<ModelFactory<TrapDoorDown>>},
    {QX1ItemId::BridgeFlat, QX1ItemId::BridgeFlat, &makeFactory<ModelFactory<BridgeFlat>>},
    {QX1ItemId::BridgeTilt1, QX1ItemId::BridgeTilt1, &makeFactory<ModelFactory<BridgeSlope1>>},
    {QX1ItemId::BridgeTilt2, QX1ItemId::BridgeTilt2, &makeFactory<ModelFactory<BridgeSlope2>>},
    {QX1ItemId::Animating1, QX1ItemId::Animating3, &makeFactory<ModelFactory<Animating>>},
    {QX1ItemId::CutsceneActor1, QX1ItemId::CutsceneActor1, &makeFactory<ModelFactory<CutsceneActor1>>},
    {QX1ItemId::CutsceneActor2, QX1ItemId::CutsceneActor2, &makeFactory<ModelFactory<CutsceneActor2>>},
    {QX1ItemId::CutsceneActor3, QX1ItemId::CutsceneActor3, &makeFactory<ModelFactory<CutsceneActor3>>},
    {QX1ItemId::CutsceneActor4, QX1ItemId::CutsceneActor4, &makeFactory<ModelFactory<CutsceneActor4>>},
    {QX1ItemId::SuspendedShack, QX1ItemId::SuspendedShack, &makeFactory<ModelFactory<SuspendedShack>>},
    {QX1ItemId::WaterfallMist, QX1ItemId::WaterfallMist, &makeFactory<ModelFactory<WaterfallMist>>},
    {QX1ItemId::FlowingAtlanteanLava, QX1ItemId::FlowingAtlanteanLava, &makeFactory<ModelFactory<AtlanteanLava>>},
    {QX1ItemId::Motorboat, QX1ItemId::Motorboat, &makeFactory<ModelFactory<Motorboat>>},
    {QX1ItemId::Earthquake, QX1ItemId::Earthquake, &makeFactory<ModelFactory<Earthquake>>},
    {QX1ItemId::PuzzleHole1, QX1ItemId::PuzzleDone4, &makeFactory<ModelFactory<PuzzleHole>>},
    {QX1ItemId::Keyhole1, QX1ItemId::Keyhole4, &makeFactory<ModelFactory<KeyHole>>},
    {QX1ItemId::MidasGoldTouch, QX1ItemId::MidasGoldTouch, &makeFactory<ModelFactory<MidasGoldTouch>>},
    {QX1ItemId::ScionPiece1, QX1ItemId::ScionPiece1, &makeFactory<SpriteFactory<ScionPiece>>},
    {QX1ItemId::ScionPiece3, QX1ItemId::ScionPiece3, &makeFactory<ModelFactory<ScionPiece3>>},
    {QX1ItemId::ScionPiece4, QX1ItemId::ScionPiece4, &makeFactory<ModelFactory<ScionPiece4>>},
    {QX1ItemId::ScionHolder, QX1ItemId::ScionHolder, &makeFactory<ModelFactory<ScionHolder>>},
  };
  // The reference stays valid for the rest of the run, because the vector is a function-local
  // static.
  return ranges;
}

// The placeholder of a level item whose type has no entry; customize is not called for it.
std::shared_ptr<Object> createPlaceholder(
  FactoryWorld& world, const world::Room& room, const loader::file::Item& item, std::size_t index)
{
  // Placeholders are built here directly instead of through a factory, so they skip
  // customizeObject.
  switch(findFallback(world, item.type))
  {
  case Fallback::Stub:
  {
    BOOST_LOG_TRIVIAL(warning) << "Unimplemented object type " << typeName(item.type);
    // This lookup is not null: findFallback returned Stub only because it found this model, so
    // make_not_null holds.
    const auto* model = world.findAnimatedModelForType(item.type);
    auto object = std::make_shared<StubObject>(
      formatObjectName(item.type, index), &world, &room, item, gsl_lite::make_not_null(model));
    // The room's node must exist before the placeholder's node can be added under it.
    gsl_Expects(room.node != nullptr);
    render::scene::addChild(gsl_lite::make_not_null(room.node), gsl_lite::make_not_null(object->getNode()));
    // The pose is snapped right after attaching, with no customisation step in between.
    object->snapTransform();
    return object;
  }
  case Fallback::Sprite:
  {
    // findFallback checks only that a sequence exists, so an empty sequence still throws here. The
    // warning comes after this lookup, so a throwing lookup logs nothing.
    const auto* sprite = &requireSprite(world, item, index);
    BOOST_LOG_TRIVIAL(warning) << "Unimplemented object type " << typeName(item.type);
    return std::make_shared<SpriteObject>(formatObjectName(item.type, index), &world, &room, item, true, sprite, false);
  }
  case Fallback::None:
    // The caller, createObject, passes this null on, so the level simply lacks the object.
    BOOST_LOG_TRIVIAL(error) << "Failed to find an appropriate animated model for object type " << item.type.get();
    return nullptr;
  }
  // Reached only by a Fallback value outside the three enumerators.
  return nullptr;
}

// The placeholder of a saved object whose type has no entry: the same one its level item got.
std::shared_ptr<Object> loadPlaceholder(
  core::TypeId type, const Location& location, const serialization::Deserializer<ObjectWorld>& ser)
{
  // findFallback runs against the loading world, so a save gets the same placeholder kind its
  // level item got, as long as the level holds the same models and sequences.
  auto& world = getFactoryWorld(ser);
  std::shared_ptr<Object> object;
  switch(findFallback(world, type))
  {
  case Fallback::Stub:
    object = std::make_shared<StubObject>(&world, location);
    break;
  case Fallback::Sprite:
  {
    std::string name;
    ser("@name", name);
    // The name is read before construction because the SpriteObject loading constructor takes it.
    object = std::make_shared<SpriteObject>(name, &world, location, false);
    break;
  }
  case Fallback::None:
    // Null makes create throw std::domain_error for the type.
    return nullptr;
  }
  // State is restored only after construction, from the same node that supplied the location and
  // name.
  object->deserialize(ser);
  return object;
}
} // namespace

// Expands each range into one map entry per id, with a fresh factory from make() for each entry.
const std::map<QX1ItemId, std::shared_ptr<ObjectFactory>>& getFactoryTable()
{
  static const auto table = []
  {
    std::map<QX1ItemId, std::shared_ptr<ObjectFactory>> result;
    for(const auto& range : getTableRanges())
    {
      // The counter runs over int32_t values cast from the enum. A range whose first id is above
      // its last adds nothing.
      for(auto type = static_cast<int32_t>(range.first); type <= static_cast<int32_t>(range.last); ++type)
      {
        const auto [it, inserted] = result.emplace(static_cast<QX1ItemId>(type), range.make());
        // Catches overlapping ranges: a second emplace for the same id does not insert.
        gsl_Assert(inserted);
      }
    }
    return result;
  }();
  return table;
}

const ObjectFactory* getFactory(QX1ItemId type)
{
  const auto& table = getFactoryTable();
  const auto it = table.find(type);
  // The raw pointer stays valid for the run, because the table is a never-changed static that owns
  // the factory.
  return it == table.end() ? nullptr : it->second.get();
}

std::optional<FactoryKind> getFactoryKind(QX1ItemId type)
{
  const auto* factory = getFactory(type);
  if(factory == nullptr)
    return std::nullopt;
  // Reports the kind of the entry's factory. An id without an entry yields no kind, with no
  // fallback consulted.
  return factory->getKind();
}

Fallback findFallback(const FactoryWorld& world, core::TypeId type)
{
  // A model is preferred over a sprite sequence: a type with both yields Stub.
  if(world.findAnimatedModelForType(type) != nullptr)
    return Fallback::Stub;
  if(world.findSpriteSequenceForType(type) != nullptr)
    return Fallback::Sprite;
  return Fallback::None;
}

std::shared_ptr<Object> createObject(FactoryWorld& world, const loader::file::Item& item, std::size_t index)
{
  // The room is checked here, before getItemRoom, so the message can give the type, the room and
  // the room count. For example, if type 500 had no name, item 3 in room 12 of a 10-room level
  // reads "item 3 of type 500 lies in room 12, past the 10 rooms", with the space before the name
  // dropped.
  if(const auto rooms = world.getRooms().size(); item.room >= rooms)
  {
    const std::string name = typeName(item.type);
    BOOST_THROW_EXCEPTION(std::out_of_range{"item " + std::to_string(index) + " of type " +
                                            std::to_string(item.type.get()) + (name.empty() ? "" : " ") + name +
                                            " lies in room " + std::to_string(item.room) + ", past the " +
                                            std::to_string(rooms) + " rooms"});
  }
  // A table entry wins over any fallback. Its factory throws if the level lacks the model or
  // sprites; the code does not fall back to a placeholder.
  if(const auto* factory = getFactory(static_cast<QX1ItemId>(item.type.get())); factory != nullptr)
    return factory->createNew(world, item, index);

  // getItemRoom cannot fail here, because the room index was checked above.
  return createPlaceholder(world, getItemRoom(world, item, index), item, index);
}

gsl_lite::not_null<std::shared_ptr<Object>> create(const serialization::Deserializer<ObjectWorld>& ser)
{
  // The type is constructed with 0 before it is read from "@type", and the location is read before
  // a factory is chosen, because both the factories and the placeholders need it.
  core::TypeId type{uint16_t{0}};
  ser("@type", type);
  const auto location = serialization::createMember<Location>("@location", ser);
  if(const auto* factory = getFactory(static_cast<QX1ItemId>(type.get())); factory != nullptr)
    return factory->createFromSave(location, ser);
  // Only ids without a table entry reach the placeholder. If it is null too, the node cannot
  // become an object.
  if(auto object = loadPlaceholder(type, location, ser); object != nullptr)
    return gsl_lite::not_null<std::shared_ptr<Object>>{std::move(object)};

  BOOST_THROW_EXCEPTION(std::domain_error{"Cannot create unknown object type " + std::to_string(type.get())});
}

void serialize(const std::shared_ptr<Object>& object, const serialization::Serializer<ObjectWorld>& ser)
{
  // The object must not be null. The object writes its own saved-object node, which create later
  // reads back.
  gsl_Expects(object != nullptr);
  object->serialize(ser);
}
} // namespace engine::objects
