/*
 * Puzzle holes let the player insert a puzzle item and then show the filled model. A table ties
 * each hole type, its done type and the item it needs by number. A collision first skips done
 * holes. If the player is in the insertion state at the placing frame and within the wall fixture
 * limits, the hole swaps to its done type. Otherwise a ready player holding Action within the
 * limits starts the insertion. A type change rebuilds the skeleton in place.
 */
#include "puzzlehole.h"

#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "render/scene/node.h"
#include "veskinteraction.h"
#include "veskobject.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <optional>
#include <stdexcept>

namespace engine::objects
{
namespace
{
// Where the player stands while inserting, in the hole's frame.
const core::GenericVec<core::Length> InsertOffset{core::Length{0}, core::Length{0}, core::Length{327}};
// The absolute frame of the player's insertion animation at which the item is placed.
constexpr core::Frame PlacingFrame{3372};

// One row per number: the hole type, the type it becomes once filled, and the item it accepts.
struct PuzzleNumber
{
  QX1ItemId hole;
  QX1ItemId done;
  QX1ItemId item;
};

constexpr std::array<PuzzleNumber, 4> PuzzleNumbers{{
  {QX1ItemId::PuzzleHole1, QX1ItemId::PuzzleDone1, QX1ItemId::Puzzle1},
  {QX1ItemId::PuzzleHole2, QX1ItemId::PuzzleDone2, QX1ItemId::Puzzle2},
  {QX1ItemId::PuzzleHole3, QX1ItemId::PuzzleDone3, QX1ItemId::Puzzle3},
  {QX1ItemId::PuzzleHole4, QX1ItemId::PuzzleDone4, QX1ItemId::Puzzle4},
}};

bool is(QX1ItemId id, core::TypeId type) noexcept
{
  return static_cast<uint16_t>(id) == type.get();
}

// Only hole types give an item. Done types and any other type give nullopt.
std::optional<QX1ItemId> getRequiredItem(core::TypeId type) noexcept
{
  for(const auto& number : PuzzleNumbers)
  {
    if(is(number.hole, type))
      return number.item;
  }
  return std::nullopt;
}

bool isDone(core::TypeId type) noexcept
{
  for(const auto& number : PuzzleNumbers)
  {
    if(is(number.done, type))
      return true;
  }
  return false;
}
} // namespace

PuzzleHole::PuzzleHole(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, false, model, false}
{
  // The skeleton is rebuilt from the model of m_state.type, not from the model argument.
  replaceModel();
}

// No replaceModel here, because the model comes back with the model-object keys on loading.
PuzzleHole::PuzzleHole(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

PuzzleHole::~PuzzleHole() = default;

void PuzzleHole::update()
{
  stepAnimation();
}

void PuzzleHole::collide(CollisionInfo& /*collisionInfo*/)
{
  // A filled hole ignores the player for good.
  if(isDone(m_state.type))
    return;

  auto& vesk = getVeskObject(getLevel(getWorld()));
  if(vesk.m_state.currentAnimState == toAnimState(VeskStateId::InsertPuzzle))
  {
    // The frame and the limits must both hold on the same tick. A player who has left the limits
    // by that frame leaves the hole unfilled.
    if(vesk.getSkeleton()->getFrame() == PlacingFrame && getWallFixtureLimits().canInteract(m_state, vesk.m_state))
      swapPuzzleState();
    return;
  }

  if(!isReadyToUse(vesk) || !isActionHeld(vesk) || !getWallFixtureLimits().canInteract(m_state, vesk.m_state))
    return;

  // The required item may be nullopt for a type outside the table, and it is passed on as it is.
  insertIntoHole(vesk, *this, getRequiredItem(m_state.type), InsertOffset, VeskStateId::InsertPuzzle);
}

void PuzzleHole::swapPuzzleState()
{
  // The first row that matches the type on either side decides the swap, so calling this twice
  // returns the hole to its unfilled type.
  for(const auto& number : PuzzleNumbers)
  {
    std::optional<QX1ItemId> swapped;
    if(is(number.hole, m_state.type))
      swapped = number.done;
    else if(is(number.done, m_state.type))
      swapped = number.hole;
    if(swapped.has_value())
    {
      m_state.type = core::TypeId{static_cast<uint16_t>(*swapped)};
      replaceModel();
      return;
    }
  }
  BOOST_THROW_EXCEPTION(std::domain_error{"Invalid puzzle ID"});
}

void PuzzleHole::replaceModel()
{
  const auto& skeletalWorld = getWorld().getSkeletalModelWorld();
  const auto* model = skeletalWorld.findAnimatedModelForType(m_state.type);
  gsl_Expects(model != nullptr);

  // The old skeleton's parent is kept, and the old skeleton is detached before the new one takes
  // its place under that parent.
  const auto parent = getSkeleton()->getParent();
  render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{getSkeleton()}, nullptr);

  // The node is named after the enum value of the type, or after its number when toString gives
  // null.
  const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(m_state.type.get()));
  auto skeleton = std::make_shared<SkeletalModelNode>(
    name != nullptr ? name : std::to_string(m_state.type.get()), &skeletalWorld, gsl_lite::make_not_null(model), false);
  // The new skeleton starts at the first frame of the model's first animation and keeps the
  // current animation state.
  const gsl_lite::not_null<const world::Animation*> first{model->animations};
  auto frame = first->firstFrame;
  skeleton->setAnimation(m_state.currentAnimState, first, frame);
  render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{skeleton}, parent);
  setSkeleton(std::move(skeleton));
  // Binding and one animation step after setSkeleton give the new skeleton a pose before it is
  // drawn.
  bindSkeleton();
  stepAnimation();
}
} // namespace engine::objects
