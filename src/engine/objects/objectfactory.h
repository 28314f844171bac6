// The object factory: the game object of every level item and of every
// saved-object node, through one table from item type to factory.
#pragma once

#include "core/id.h"
#include "engine/items_qx1.h"
#include "objectworld.h"
#include "serialization/serialization.h"

#include <cstddef>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace loader::file
{
struct Item;
}

namespace engine::world
{
struct SkeletalModelType;
struct SpriteSequence;
} // namespace engine::world

namespace engine::objects
{
class Object;
class ObjectFactory;

// What the factory needs of the world beyond what every object needs: the
// level's models and sprite sequences, and the game flow's customisation.
class FactoryWorld : public ObjectWorld
{
public:
  // Null when the level has no animated model of the type.
  [[nodiscard]] virtual const world::SkeletalModelType* findAnimatedModelForType(core::TypeId type) const = 0;
  // Null when the level has no sprite sequence of the type.
  [[nodiscard]] virtual const world::SpriteSequence* findSpriteSequenceForType(core::TypeId type) const = 0;
  // The game flow's customize of the object info of the type; std::out_of_range "invalid map<K, T> key" when the
  // game flow has none.
  virtual void customizeObject(core::TypeId type, const std::shared_ptr<Object>& object) = 0;
};

// The five ways a table entry builds its objects.
enum class FactoryKind
{
  // a model object of its class
  Model,
  // a sprite object of its class
  Sprite,
  // refuses the type with std::runtime_error "unsupported object type"
  Unsupported,
  // a walking mutant on the flying mutant's model
  WalkingMutant,
  // a placeholder model object whose model is not drawn
  HiddenModel,
};

// The placeholder a type without a table entry gets, from what the level has of it.
enum class Fallback
{
  // an animated model: a model object without behaviour of its own
  Stub,
  // a sprite sequence (and no model): a sprite object of its first sprite
  Sprite,
  // neither: no object
  None,
};

// Built on first use, shared by every world of the run, never changed.
[[nodiscard]] const std::map<QX1ItemId, std::shared_ptr<ObjectFactory>>& getFactoryTable();
// Null when the type has no entry.
[[nodiscard]] const ObjectFactory* getFactory(QX1ItemId type);
// Empty when the type has no entry.
[[nodiscard]] std::optional<FactoryKind> getFactoryKind(QX1ItemId type);
// The placeholder for a type without an entry; level items and savegames choose the same one, so that every
// savegame written can be read back.
[[nodiscard]] Fallback findFallback(const FactoryWorld& world, core::TypeId type);

// A level item of a type drawn with a model the level does not have: the level cannot be played. The text names the
// item and its type ("... for the item's type (item 1 of type 57 Door1)"), the player as "the player character".
class MissingModel : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// The object of the level item with its index (which becomes its id), attached to its room; null when the type has
// neither an entry nor a model nor a sprite sequence (logged as an error). A room index past the rooms throws
// std::out_of_range naming item and room; a missing model MissingModel, missing sprites std::runtime_error.
[[nodiscard]] std::shared_ptr<Object> createObject(FactoryWorld& world, const loader::file::Item& item, std::size_t index);
// The object of a saved-object node, picked by its "@type" and "@location" and deserialized; the world is the
// node's context. A type without entry, model or sprite sequence throws std::domain_error "Cannot create unknown
// object type <type>".
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<Object>> create(const serialization::Deserializer<ObjectWorld>& ser);
// Writes the object's saved-object node.
void serialize(const std::shared_ptr<Object>& object, const serialization::Serializer<ObjectWorld>& ser);
} // namespace engine::objects
