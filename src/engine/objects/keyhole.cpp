/*
 * Finds the key each key hole type takes and, when the player meets the hole, passes that key to
 * insertIntoHole together with the standing offset and the InsertKey state. update only steps the
 * animation.
 */
#include "keyhole.h"

#include "engine/skeletalmodelnode.h"
#include "levelobjecthelpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

#include <array>
#include <optional>

namespace engine::objects
{
namespace
{
// Where the player stands while inserting, in the key hole's frame.
const core::GenericVec<core::Length> InsertOffset{core::Length{0}, core::Length{0}, core::Length{362}};

struct KeyOfHole
{
  QX1ItemId hole;
  QX1ItemId key;
};

constexpr std::array<KeyOfHole, 4> KeysOfHoles{{
  {QX1ItemId::Keyhole1, QX1ItemId::Key1},
  {QX1ItemId::Keyhole2, QX1ItemId::Key2},
  {QX1ItemId::Keyhole3, QX1ItemId::Key3},
  {QX1ItemId::Keyhole4, QX1ItemId::Key4},
}};

// Searches KeysOfHoles in order by the type's number. A type that is not in the table gives
// nullopt, and insertIntoHole receives that value unchanged.
std::optional<QX1ItemId> getRequiredKey(core::TypeId type) noexcept
{
  for(const auto& [hole, key] : KeysOfHoles)
  {
    if(static_cast<uint16_t>(hole) == type.get())
      return key;
  }
  return std::nullopt;
}
} // namespace

KeyHole::KeyHole(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, false, model, false}
{
}

KeyHole::KeyHole(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location) : ModelObject{world, location}
{
}

KeyHole::~KeyHole() = default;

void KeyHole::update()
{
  stepAnimation();
}

void KeyHole::collide(CollisionInfo& /*collisionInfo*/)
{
  // A used hole stops here, before it looks up the level or the player.
  if(m_state.triggerState == TriggerState::Deactivated)
    return;
  auto& vesk = getVeskObject(getLevel(getWorld()));
  // The checks run left to right and stop at the first one that fails. The player has to be ready,
  // holding the action input and within the wall fixture's limits.
  if(!isReadyToUse(vesk) || !isActionHeld(vesk) || !getWallFixtureLimits().canInteract(m_state, vesk.m_state))
    return;

  insertIntoHole(vesk, *this, getRequiredKey(m_state.type), InsertOffset, VeskStateId::InsertKey);
}
} // namespace engine::objects
