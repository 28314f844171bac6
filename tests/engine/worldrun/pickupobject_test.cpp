// Pickups in a running kit level: built by the object factory, taken by the player on land and under water at the
// pick-up frame, announced, hidden for good (also after saving and loading), and dropped during play.
#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/objects/pickupobject.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/vesk/veskupdate.h"
#include "engine/weapontype.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "render/scene/node.h"
#include "support/logcapture.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::QX1ItemId;
using engine::VeskStateId;
using engine::objects::HandStatus;
using engine::objects::PickupObject;
using engine::objects::TriggerState;
using engine::objects::UnderwaterState;
using engine::objects::VeskObject;
using testsupport::testworld::AnimationSpec;
using testsupport::testworld::InputTick;
using Vec = core::GenericVec<core::Length>;

Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

uint16_t state(VeskStateId id)
{
  return static_cast<uint16_t>(id);
}

// Each keyframe of the player's animations and the shotgun model carries this many bones, so mesh
// part 7, checked in the shotgun test, is the last bone.
constexpr std::size_t PlayerBones = 8;
// These indices assume playerAnimations places exactly 12 standing animations first, that is
// STAY_SOLID + 1 equals 12, followed by land pick-up, underwater stop and underwater pick-up in
// that order.
constexpr uint16_t LandPickUpAnim = 12;
constexpr uint16_t UnderwaterStopAnim = 13;
constexpr uint16_t UnderwaterPickUpAnim = 14;

// A looping animation of the state, four frames long.
AnimationSpec still(VeskStateId id)
{
  // The state id ties the animation to the state the collision pass asks for; the four rest
  // keyframes give a still pose.
  AnimationSpec a;
  a.stateId = state(id);
  a.keyframes.assign(4, restKeyframe(PlayerBones));
  return a;
}

// Ten frames of picking up from the absolute frame first, then back to the animation next; no way out before.
AnimationSpec pickUp(uint16_t first, uint16_t next)
{
  AnimationSpec a;
  a.stateId = state(VeskStateId::PickUp);
  // The player takes the item partway through these ten frames: the tests expect frame 3443 on
  // land (3440 + 3) and 2970 under water (2965 + 5).
  a.keyframes.assign(10, restKeyframe(PlayerBones));
  a.firstFrame = first;
  // The animation to play once the ten frames are done.
  a.nextAnimation = next;
  return a;
}

// The player of eight bones: standing (every animation up to the solid stand), picking up on land over frames 3440
// to 3449, floating still under water and picking up there over frames 2965 to 2974. Without reachable, no
// animation leads to picking up.
std::vector<AnimationSpec> playerAnimations(bool reachable)
{
  // Every index up to and including STAY_SOLID is a standing animation, so any standing animation
  // the player is set to exists.
  std::vector<AnimationSpec> animations(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    still(VeskStateId::Stop));
  // Land pick-up goes back to animation 0, one of the standing animations.
  animations.emplace_back(pickUp(3440, 0));
  animations.emplace_back(still(VeskStateId::UnderwaterStop));
  // Under water the pick-up returns to the floating animation, so the player floats on afterwards.
  animations.emplace_back(pickUp(2965, UnderwaterStopAnim));
  if(reachable)
  {
    // Each standing animation gets a transition to the land pick-up when the goal state is PickUp;
    // without it, the unreachable test expects the attempt to be given up.
    for(std::size_t i = 0; i < LandPickUpAnim; ++i)
      animations[i].transitions = {{state(VeskStateId::PickUp), {{0, 3, LandPickUpAnim, 0}}}};
    animations[UnderwaterStopAnim].transitions = {{state(VeskStateId::PickUp), {{0, 3, UnderwaterPickUpAnim, 0}}}};
  }
  return animations;
}

// A room of 8 x 8 sectors: the player at sector (2, 2), a small medi pack at (2, 3), shotguns at (4, 4) and (5, 5);
// the shotgun model the player takes its mesh part from; the sprites of the pickups and (unless left out) of shotgun
// ammunition.
LevelBuilder pickupLevel(bool reachable = true, bool withAmmoSprite = true)
{
  // The object ids follow the order of addItem below: player 0, medi pack 1, shotguns 2 and 3.
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  // Built from playerAnimations, so the reachable flag decides whether any pick-up animation can
  // be reached.
  b.addSimpleModel(0, PlayerBones, playerAnimations(reachable));
  // The model the player takes its shotgun mesh part from when a shotgun is taken.
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::VeskShotgunAnim), PlayerBones);
  // Leaving out the ammunition sprite keeps the shotguns from being turned into ammunition, which
  // the warning test needs.
  for(const auto type : {QX1ItemId::SmallMedipackSprite, QX1ItemId::ShotgunSprite, QX1ItemId::ShotgunAmmoSprite})
    if(withAmmoSprite || type != QX1ItemId::ShotgunAmmoSprite)
      b.addSpriteSequence(static_cast<uint32_t>(type), 2);
  b.addItem(0, room, 2, 2);
  b.addItem(static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite), room, 2, 3);
  b.addItem(static_cast<uint16_t>(QX1ItemId::ShotgunSprite), room, 4, 4);
  b.addItem(static_cast<uint16_t>(QX1ItemId::ShotgunSprite), room, 5, 5);
  return b;
}

// These ids must match the order of addItem calls in pickupLevel.
constexpr uint16_t MedipackId = 1;
constexpr uint16_t ShotgunId = 2;
constexpr uint16_t OtherShotgunId = 3;

class PickupObjectTest : public WorldTest
{
protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    // A skipped base setup builds no world, and none of the fixture state is set.
    if(IsSkipped())
      return;
    // Set before start, because building the level runs the object factory.
    standIn->factory.realObjects = true;
    start(pickupLevel());
  }

  // Tests call this again to replace the world from SetUp; vesk is looked up afresh because it
  // points into the world just built.
  void start(const LevelBuilder& level)
  {
    auto& w = build(level);
    vesk = &dynamic_cast<VeskObject&>(*w.getPlayerObject());
  }

  [[nodiscard]] PickupObject& pickup(uint16_t id) const
  {
    // As a reference cast, it throws std::bad_cast if the id holds no PickupObject.
    return dynamic_cast<PickupObject&>(*world->getObjectManager().getObject(id));
  }

  // The pickup at the offset from the player, which faces +z.
  PickupObject& placePickup(uint16_t id, const Vec& offset)
  {
    auto& object = pickup(id);
    // Only the position moves; the pickup's rotation stays as loaded.
    object.m_state.location.position = vesk->m_state.location.position + offset;
    return object;
  }

  // The player's collision pass over the level's objects, with the action held or not.
  void collide(bool action = true)
  {
    // The input is applied before the collision pass so the pass sees whether Action is held; an
    // empty tick releases it.
    standIn->input.apply(action ? InputTick{{hid::Action::Action}, {}} : InputTick{});
    engine::CollisionInfo info;
    // The pass starts from the player's present position.
    info.initialPosition = vesk->m_state.location.position;
    engine::vesk::handleObjectCollisions(*vesk, world->getObjectManager(), info);
  }

  // One frame of the player's animation, then the collision pass, until the pickups counter moves or the frames
  // run out; the frame at which it moved.
  std::optional<core::Frame> playUntilTaken(int frames)
  {
    // The pickups counter, not the item's state, tells when the taking happened.
    const auto before = player->pickups;
    for(int i = 0; i < frames; ++i)
    {
      // The collision pass after each frame runs without Action, so only the pick-up animation
      // reaching its frame can take the item.
      vesk->handleAnimCommands();
      collide(false);
      if(player->pickups != before)
        return vesk->getSkeletonFrame();
    }
    return std::nullopt;
  }

  [[nodiscard]] VeskStateId veskState() const
  {
    return static_cast<VeskStateId>(vesk->m_state.currentAnimState.get());
  }

  [[nodiscard]] const engine::world::Sprite& firstSprite(QX1ItemId type) const
  {
    // Tests compare addresses, so the sprite must be the very first of the type's sequence.
    return world->findSpriteSequenceForType(core::TypeId{static_cast<uint16_t>(type)})->sprites[0];
  }

  VeskObject* vesk = nullptr;
};

TEST_F(PickupObjectTest, OnLandThePlayerStepsUpPicksUpAtTheFrameAndTheItemIsTakenOnce)
{
  // The medi pack lies 200 units ahead of the player, inside the 256 reach the table test sets.
  auto& medipack = placePickup(MedipackId, v(0, 0, 200));
  EXPECT_EQ(medipack.getNode()->getName(), "#1 SmallMedipackSprite");
  EXPECT_EQ(medipack.getSprite().get(), &firstSprite(QX1ItemId::SmallMedipackSprite));

  collide();
  // A single pass with Action is enough to switch the state.
  EXPECT_EQ(veskState(), VeskStateId::PickUp) << "in the same tick";
  EXPECT_EQ(vesk->m_state.goalAnimState.get(), state(VeskStateId::Stop));
  // On land the hands are taken; under water they stay free.
  EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
  // 100 behind the pickup, facing it
  EXPECT_EQ(vesk->m_state.location.position, medipack.m_state.location.position + v(0, 0, -100));
  EXPECT_EQ(vesk->m_state.rotation.y, medipack.m_state.rotation.y);
  EXPECT_EQ(player->pickups, 0u);

  // Counting from 3440, the item goes on the fourth frame, three frames in.
  EXPECT_EQ(playUntilTaken(10), core::Frame{3443});
  EXPECT_EQ(player->pickups, 1u);
  EXPECT_EQ(player->getInventory().count(QX1ItemId::SmallMedipack), 1u);
  // The taken item is hidden, no longer collides and has nothing left to draw.
  EXPECT_EQ(medipack.m_state.triggerState, TriggerState::Invisible);
  EXPECT_FALSE(medipack.m_state.collidable);
  EXPECT_TRUE(medipack.getNode()->getChildren().empty());
  ASSERT_EQ(world->getPickupWidgets().size(), 1u);
  EXPECT_EQ(world->getPickupWidgets()[0].sprite.get(), &firstSprite(QX1ItemId::SmallMedipackSprite));

  // the rest of the animation and another try take nothing more
  EXPECT_EQ(playUntilTaken(20), std::nullopt);
  // Hands are freed so the second attempt is not refused as busy; it still takes nothing.
  vesk->handStatus = HandStatus::None;
  collide();
  EXPECT_EQ(player->pickups, 1u);
}

TEST_F(PickupObjectTest, OnLandOnlyAStillPlayerWithFreeHandsInReachPicksUp)
{
  // The greatest pitch at which the player can still pick up; one unit more fails.
  constexpr core::Angle Pitch{0x071C0000};
  const struct
  {
    const char* what;
    Vec offset;
    core::Angle pitch;
    UnderwaterState water;
    HandStatus hands;
    bool falling;
    bool action;
    bool picks;
  } cases[] = {
    {"256 ahead", v(0, 0, 256), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, false, true, true},
    {"257 ahead", v(0, 0, 257), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, false, true, false},
    {"100 behind", v(0, 0, -100), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, false, true, true},
    {"101 behind", v(0, 0, -101), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, false, true, false},
    {"pitched to the limit", v(0, 0, 200), Pitch, UnderwaterState::OnLand, HandStatus::None, false, true, true},
    {"pitched past it", v(0, 0, 200), Pitch + core::Angle{1}, UnderwaterState::OnLand, HandStatus::None, false,
      true, false},
    {"at the surface", v(0, 0, 200), core::Angle{0}, UnderwaterState::Swimming, HandStatus::None, false, true,
      false},
    {"hands busy", v(0, 0, 200), core::Angle{0}, UnderwaterState::OnLand, HandStatus::Combat, false, true, false},
    {"falling", v(0, 0, 200), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, true, true, false},
    {"without Action", v(0, 0, 200), core::Angle{0}, UnderwaterState::OnLand, HandStatus::None, false, false,
      false},
  };
  // Every case starts from the same spot and a still, level stance, so no case carries over from
  // the one before.
  const auto home = vesk->m_state.location.position;
  for(const auto& c : cases)
  {
    vesk->m_state.location.position = home;
    vesk->m_state.rotation = {c.pitch, core::Angle{0}, core::Angle{0}};
    vesk->underwaterState = c.water;
    vesk->handStatus = c.hands;
    vesk->m_state.falling = c.falling;
    vesk->setAnimation(engine::AnimationId::STAY_SOLID, std::nullopt);
    // With the goal equal to the current state the player is standing still, which picking up
    // requires.
    vesk->m_state.goalAnimState = vesk->m_state.currentAnimState;
    (void)placePickup(MedipackId, c.offset);
    collide(c.action);
    EXPECT_EQ(veskState() == VeskStateId::PickUp, c.picks) << c.what;
  }
}

TEST_F(PickupObjectTest, UnderWaterThePlayerSwimsUpPicksUpAtTheFrameAndFloatsOn)
{
  vesk->underwaterState = UnderwaterState::Diving;
  vesk->setAnimation(static_cast<engine::AnimationId>(UnderwaterStopAnim), std::nullopt);
  vesk->m_state.goalAnimState = vesk->m_state.currentAnimState;
  // The pickup lies 100 below and 400 ahead, out of reach at first.
  auto& medipack = placePickup(MedipackId, v(0, 100, 400));

  // the player swims to 350 behind and 200 above the pickup in its pitched frame, 16 units a tick
  int ticks = 0;
  // Each pass with Action moves the player towards its pick-up spot; 40 ticks bounds the loop if
  // it never gets there.
  while(veskState() != VeskStateId::PickUp && ticks < 40)
  {
    collide();
    ++ticks;
  }
  // More than one tick shows the player swims there rather than jumping into place.
  EXPECT_GT(ticks, 1);
  ASSERT_EQ(veskState(), VeskStateId::PickUp);
  // Under water the pickup is tilted, and the player takes on that same pose.
  EXPECT_EQ(medipack.m_state.rotation.x, core::Angle{-0x11C70000});
  EXPECT_EQ(vesk->m_state.rotation, medipack.m_state.rotation) << "turned to the pickup's pose";
  // After picking up under water the goal is to float still.
  EXPECT_EQ(vesk->m_state.goalAnimState.get(), state(VeskStateId::UnderwaterStop));
  EXPECT_EQ(vesk->handStatus, HandStatus::None);

  // The underwater animation takes the item five frames in, at 2965 + 5.
  EXPECT_EQ(playUntilTaken(10), core::Frame{2970});
  EXPECT_EQ(player->getInventory().count(QX1ItemId::SmallMedipack), 1u);
  EXPECT_FALSE(medipack.m_state.collidable);
}

TEST_F(PickupObjectTest, AShotgunTurnsTheOtherShotgunsIntoAmmunitionAndAnnouncesBoth)
{
  auto& shotgun = placePickup(ShotgunId, v(0, 0, 200));
  collide();
  ASSERT_EQ(veskState(), VeskStateId::PickUp);
  EXPECT_EQ(playUntilTaken(10), core::Frame{3443});

  const auto& shotgunModel = *world->getWorldGeometry().findAnimatedModelForType(
    core::TypeId{static_cast<uint16_t>(QX1ItemId::VeskShotgunAnim)});
  // Bone 7 of the player now shows the shotgun model's mesh.
  EXPECT_EQ(vesk->getSkeleton()->getMeshPart(7).mesh, shotgunModel.bones[7].mesh) << "the player shows the shotgun";

  // Both shotguns, including the one not taken, now show as shotgun ammunition.
  for(const auto* object : {&shotgun, &pickup(OtherShotgunId)})
  {
    EXPECT_EQ(object->m_state.type.get(), static_cast<uint16_t>(QX1ItemId::ShotgunAmmoSprite));
    EXPECT_EQ(object->getSprite().get(), &firstSprite(QX1ItemId::ShotgunAmmoSprite));
  }
  // The ammunition widget comes first, showing the shot count, then the shotgun itself with a
  // count of 1.
  const auto& widgets = world->getPickupWidgets();
  ASSERT_EQ(widgets.size(), 2u);
  EXPECT_EQ(widgets[0].sprite.get(), &firstSprite(QX1ItemId::ShotgunAmmoSprite));
  EXPECT_EQ(widgets[0].count, player->getInventory().getAmmo(engine::WeaponType::Shotgun).shots);
  EXPECT_EQ(widgets[1].sprite.get(), &firstSprite(QX1ItemId::ShotgunSprite));
  EXPECT_EQ(widgets[1].count, 1u);
}

TEST_F(PickupObjectTest, WithoutTheAmmunitionSpriteTheShotgunsStayAndStillGiveShots)
{
  start(pickupLevel(true, false));
  auto& shotgun = placePickup(ShotgunId, v(0, 0, 200));
  collide();
  // The capture starts after the pass, so only warnings raised while taking count.
  testsupport::LogCapture log;
  ASSERT_EQ(playUntilTaken(10), core::Frame{3443}) << "taking the shotgun does not stop on the missing sprite";

  for(const auto* object : {&shotgun, &pickup(OtherShotgunId)})
  {
    EXPECT_EQ(object->m_state.type.get(), static_cast<uint16_t>(QX1ItemId::ShotgunSprite));
    EXPECT_EQ(object->getSprite().get(), &firstSprite(QX1ItemId::ShotgunSprite));
  }
  const auto warnings = log.messages(boost::log::trivial::warning);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning names the level file, the missing sprite and the number of pickups left as they
  // are.
  for(const auto* part : {"TEST.PHD\"", "no sprite of ShotgunAmmoSprite", "2 pickup(s) of ShotgunSprite"})
    EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0];
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Shotgun), 1u);
  // The shotgun still gives 2 shots without the ammunition sprite.
  EXPECT_EQ(player->getInventory().getAmmo(engine::WeaponType::Shotgun).shots, 2u);

  // the other shotgun, still a weapon pickup, gives a clip of shots
  vesk->setAnimation(engine::AnimationId::STAY_SOLID, std::nullopt);
  // A standing animation with free hands lets the next pick-up start.
  vesk->m_state.goalAnimState = vesk->m_state.currentAnimState;
  vesk->handStatus = HandStatus::None;
  (void)placePickup(OtherShotgunId, v(0, 0, 200));
  collide();
  ASSERT_EQ(playUntilTaken(10), core::Frame{3443});
  // The second shotgun adds 2 shots to the 2 from the first, making 4.
  EXPECT_EQ(player->getInventory().getAmmo(engine::WeaponType::Shotgun).shots, 4u);
}

TEST_F(PickupObjectTest, ATakenPickupStaysHiddenAfterSavingAndLoading)
{
  (void)placePickup(MedipackId, v(0, 0, 200));
  collide();
  ASSERT_EQ(playUntilTaken(10), core::Frame{3443});
  // Slot 1 is saved after the medi pack is taken.
  world->save(std::optional<std::size_t>{1});

  auto loadedPlayer = std::make_shared<engine::Player>();
  // A fresh player replaces the fixture's, so the inventory comes only from the save.
  player = loadedPlayer;
  // Passing true marks the world as built from a save, ahead of load.
  world = std::make_unique<engine::world::World>(*standIn, load(pickupLevel()), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, loadedPlayer, std::make_shared<engine::Player>(), true, nullptr,
    "levels/test.phd");
  world->load(std::optional<std::size_t>{1});
  // The old world is gone, so vesk must point into the new one.
  vesk = &dynamic_cast<VeskObject&>(*world->getPlayerObject());

  const auto& taken = pickup(MedipackId);
  EXPECT_EQ(taken.m_state.triggerState, TriggerState::Invisible);
  EXPECT_FALSE(taken.m_state.collidable);
  // The node is back in the scene, only emptied of what it drew.
  EXPECT_NE(taken.getNode()->getParent(), nullptr) << "back in its room";
  EXPECT_TRUE(taken.getNode()->getChildren().empty()) << "nothing of it drawn";
  // an untaken one keeps its display
  EXPECT_FALSE(pickup(ShotgunId).getNode()->getChildren().empty());
  EXPECT_TRUE(pickup(ShotgunId).m_state.collidable);
}

TEST_F(PickupObjectTest, APickUpTheAnimationCannotReachIsGivenUpWithAWarning)
{
  // Without transitions into a pick-up animation, the attempt cannot start.
  start(pickupLevel(false));
  (void)placePickup(MedipackId, v(0, 0, 200));
  // The capture starts before the pass, so the single warning counted is the one given on giving
  // up.
  testsupport::LogCapture log;
  collide();
  EXPECT_EQ(veskState(), VeskStateId::Stop);
  EXPECT_EQ(vesk->m_state.goalAnimState.get(), state(VeskStateId::Stop));
  EXPECT_EQ(vesk->handStatus, HandStatus::None) << "the hands stay free";
  EXPECT_EQ(log.messages(boost::log::trivial::warning).size(), 1u);
  // The item is left in place to be tried again.
  EXPECT_TRUE(pickup(MedipackId).m_state.collidable);
}

TEST_F(PickupObjectTest, ADroppedPickupLiesInItsRoomWithoutAnId)
{
  const auto* room = vesk->m_state.location.room.get();
  // The counter is read before the drop; the dropped object's name uses this value.
  const auto counter = world->getObjectManager().getObjectCounter();
  const auto dropped =
    world->createPickup(QX1ItemId::SmallMedipackSprite, room, vesk->m_state.location.position + v(0, 0, 100));
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->getNode()->getName(), "#" + std::to_string(counter) + " SmallMedipackSprite");
  EXPECT_EQ(dropped->getNode()->getParent().get(), room->node.get());
  EXPECT_EQ(dropped->getSprite().get(), &firstSprite(QX1ItemId::SmallMedipackSprite));
  // A dropped pickup is tracked as a dynamic object, not under an id.
  EXPECT_EQ(world->getObjectManager().getDynamicObjects().count(
              gsl_lite::not_null<std::shared_ptr<engine::objects::Object>>{dropped}),
    1u);
  // The counter is unchanged because no id was handed out.
  EXPECT_EQ(world->getObjectManager().getObjectCounter(), counter);

  // it is picked up like any other
  collide();
  // Dropped 100 ahead, it lies within reach of a still player.
  EXPECT_EQ(veskState(), VeskStateId::PickUp);
}
} // namespace
} // namespace worldtest
