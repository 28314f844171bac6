/*
 * A hidden object that only steps its animation each tick, while its collide handler does the
 * work. A standing player close to the object's origin gets the death animation, grabbing hands,
 * no weapon and a cinematic camera, and that ends the call. Otherwise a lead bar, a fresh action
 * press, empty hands and standing are all required. The object's yaw is then aligned to the
 * player's axis and the interaction limits are tested. Only if they pass is the bar exchanged and
 * the use animation started.
 */
#include "midasgoldtouch.h"

#include "engine/cameracontroller.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "engine/weapontype.h"
#include "engine/world.h"
#include "hid/inputhandler.h"
#include "levelobjecthelpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
// Half the side of the death square: with strict comparisons, an offset of 511 on both x and z is
// inside and 512 is not.
constexpr core::Length GoldSquare{512};

const InteractionLimits& getMidasLimits()
{
  // Built on the first call and then shared by every instance, so the limits are never rebuilt per
  // collision.
  static const InteractionLimits limits{
    {{core::Length{-700}, core::Length{700}}, {core::Length{284}, core::Length{996}},
      {core::Length{-700}, core::Length{700}}},
    {core::Angle{static_cast<int32_t>(0xF8E40000u)}, core::Angle{static_cast<int32_t>(0xEAAB0000u)},
      core::Angle{static_cast<int32_t>(0xF8E40000u)}},
    {core::Angle{0x071C0000}, core::Angle{0x15550000}, core::Angle{0x071C0000}}};
  return limits;
}
} // namespace

MidasGoldTouch::MidasGoldTouch(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : NullRenderModelObject{name, world, room, item, false, model}
{
}

MidasGoldTouch::MidasGoldTouch(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : NullRenderModelObject{world, location}
{
}

MidasGoldTouch::~MidasGoldTouch() = default;

void MidasGoldTouch::update()
{
  stepAnimation();
}

void MidasGoldTouch::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  auto& player = level.getPlayer();
  const auto d = vesk.m_state.location.position - m_state.location.position;
  // Both branches below require this, so a falling or moving player neither dies nor trades a bar.
  const bool standing = !vesk.m_state.falling && vesk.m_state.currentAnimState == toAnimState(VeskStateId::Stop);
  if(standing && abs(d.x) < GoldSquare && abs(d.z) < GoldSquare)
  {
    startAlternativeVeskAnimation(vesk, 1, VeskStateId::MidasDeath);
    vesk.handStatus = HandStatus::Grabbing;
    player.selectedWeaponType = WeaponType::None;
    vesk.air = core::Frame{-1};
    vesk.m_state.falling = false;
    // The camera starts from the player's current position and rotation, which the lines above
    // leave unchanged.
    level.getCameraController().startCinematic(vesk.m_state.location.position, vesk.m_state.rotation);
    // Returning here keeps a dying player from also triggering the exchange in the same call.
    return;
  }

  auto& inventory = player.getInventory();
  // Any failed condition returns before the object's rotation is touched.
  if(inventory.count(QX1ItemId::LeadBar) == 0 || !vesk.getInputHandler().hasDebouncedAction(hid::Action::Action) ||
     vesk.handStatus != HandStatus::None || !standing)
    return;

  // Snaps the object's yaw to the axis nearest the player's yaw before the limits test, so the
  // test runs in that axis frame; the new rotation stays in the object's state even when the test
  // fails.
  m_state.rotation.y = core::axisToAngle(core::axisFromAngle(vesk.m_state.rotation.y));
  if(!getMidasLimits().canInteract(m_state, vesk.m_state))
    return;

  // The count was checked non-zero above with nothing removed since, so taking one bar must
  // succeed.
  const bool taken = inventory.tryTake(QX1ItemId::LeadBar);
  gsl_Assert(taken);
  // counted as the gold bar
  (void)inventory.put(core::TypeId{static_cast<uint16_t>(QX1ItemId::Puzzle1Sprite)}, &level);
  startAlternativeVeskAnimation(vesk, 0, VeskStateId::UseMidas);
  vesk.handStatus = HandStatus::Grabbing;
}
} // namespace engine::objects
