/*
 * An AI gunman riding a skateboard, which is a second skeleton built from the level's skateboard
 * model. Each update either starts the death or runs perception and a state machine that sets the
 * goal animation state, then turns the head, moves the creature and finally makes the board copy
 * the kid's animation index and frame. The board node is set as a child of the kid's node on every
 * tick. m_triedShoot lets each stop fire its two shots once; the Stand and Skate states clear it.
 * Saving and loading carry the board's skeleton next to the AI state.
 */
#include "skateboardkid.h"
#include "animstate.h"

#include "core/logging.h"
#include "engine/creatureai.h"
#include "engine/audioengine.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "gunmen.h"
#include "levelobjecthelpers.h"
#include "objectfactory.h"
#include "render/scene/node.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <string>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Index handed to the shared gunman death routine.
constexpr std::size_t DeathAnimation = 13;
constexpr std::size_t HeadBone = 0;
constexpr core::Angle TurnSpeed = 4_deg;
// Closer than this while shooting, the kid is sent back to skating.
constexpr int32_t ShootCloseRange = 1024 * 1024;
// Only between this and StopFarRange does the kid stop to shoot standing; outside that band it
// shoots while skating.
constexpr int32_t StopNearRange = 2560 * 2560;
constexpr int32_t StopFarRange = 4096 * 4096;
// chances per tick, out of 32768
constexpr core::AnimStateId NoRequired{uint16_t{0}};
// 0x200 is 512 of 32768, one tick in 64 on average; EndVariationChance, 1024, is one in 32.
constexpr int VariationChance = 0x200;
constexpr int EndVariationChance = 0x400;

// Throws MissingModel when the level holds no skateboard model, so a kid never exists without its
// board.
std::shared_ptr<SkeletalModelNode> createSkateboard(ObjectWorld& world)
{
  const auto* model = getLevel(world).findAnimatedModelForType(
    core::TypeId{static_cast<uint16_t>(QX1ItemId::Skateboard)});
  // the world refuses a level whose kid lacks it; a kid a savegame brings is refused here
  if(model == nullptr)
    BOOST_THROW_EXCEPTION(MissingModel{"the level has no model for the skateboard kid's skateboard, type " +
                                       std::to_string(static_cast<int>(QX1ItemId::Skateboard)) + " Skateboard"});
  return std::make_shared<SkeletalModelNode>("skateboard", &world.getSkeletalModelWorld(), model, true);
}
} // namespace

// The board's mesh parts start from the kid's Skate state, and the board shares the kid's lighting
// binding.
SkateboardKid::SkateboardKid(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
    , m_skateboard{createSkateboard(*world)}
{
  m_state.currentAnimState = toAnimState(SkateboardKidState::Skate);
  m_skateboard->initMeshParts(m_state.currentAnimState);
  bindLighting(*m_skateboard);
}

// Used before loading: the board is created here, but its lighting is bound only in deserialize.
SkateboardKid::SkateboardKid(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
    , m_skateboard{createSkateboard(*world)}
{
}

SkateboardKid::~SkateboardKid() = default;

void SkateboardKid::shoot(const ai::AiInfo& info, core::Angle headTarget, core::Health damage)
{
  // Fires at most once per visit to a shooting state and only while the player is a valid target.
  if(m_triedShoot || !canShootAtVesk(info))
    return;
  // Each gun's shot is tested on its own, so one call can hit once, twice or not at all.
  if(shootAtVesk(*this, info.distance, {0_len, 150_len, 34_len}, 7, headTarget))
    hitVesk(damage);
  if(shootAtVesk(*this, info.distance, {0_len, 150_len, 37_len}, 4, headTarget))
    hitVesk(damage);
  // Set whether or not anything hit, so a miss also uses up the stop's shots.
  m_triedShoot = true;
}

void SkateboardKid::update()
{
  initCreatureInfo();
  auto headTarget = 0_deg;
  auto turn = 0_deg;

  // A dead kid skips the state machine but still turns its head, moves and drags the board along
  // below.
  if(m_state.health <= core::Health{0})
  {
    startGunmanDeath(*this, DeathAnimation, {QX1ItemId::UzisSprite});
  }
  else
  {
    const auto perception = perceiveAndTurn(false, TurnSpeed);
    const auto& info = perception.info;
    headTarget = perception.headTarget;
    turn = perception.turn;

    auto& audio = getLevel().getAudioEngine();
    // The track is started only when it isn't already the current one, so checking every tick
    // doesn't restart it.
    if(m_state.health < TalkHealth && audio.getCurrentTrack() != QX1TrackId::VeskTalk30)
      audio.playStopCdTrack(getLevel().getEngine().getSoundtracks(), QX1TrackId::VeskTalk30, false);

    const auto mood = m_creatureInfo->mood;
    const auto setGoal = [this](SkateboardKidState goal) { m_state.goalAnimState = toAnimState(goal); };
    switch(static_cast<SkateboardKidState>(m_state.currentAnimState.get()))
    {
    case SkateboardKidState::Stand:
      // Clearing here lets the next shooting state fire again.
      m_triedShoot = false;
      // A required state, such as the Skate set while shooting, takes priority over choosing anew.
      if(m_state.requiredAnimState != NoRequired)
        m_state.goalAnimState = m_state.requiredAnimState;
      else if(canShootAtVesk(info))
        setGoal(SkateboardKidState::ShootStanding);
      else
        setGoal(SkateboardKidState::Skate);
      break;
    case SkateboardKidState::ShootStanding:
    case SkateboardKidState::ShootSkating:
      shoot(info,
        headTarget,
        m_state.currentAnimState == toAnimState(SkateboardKidState::ShootStanding) ? StandingShotDamage
                                                                                : SkatingShotDamage);
      // Fleeing or too close: the next Stand will head for Skate instead of shooting again.
      if(mood == ai::Mood::Escape || info.distance < ShootCloseRange)
        m_state.requiredAnimState = toAnimState(SkateboardKidState::Skate);
      break;
    case SkateboardKidState::Skate:
      m_triedShoot = false;
      // The variation roll comes first, so even with the player in sight about one tick in 64
      // switches to the trick.
      if(util::rand15() < VariationChance)
        setGoal(SkateboardKidState::SkateVariation);
      else if(canShootAtVesk(info))
      {
        if(mood == ai::Mood::Escape)
          setGoal(SkateboardKidState::ShootSkating);
        else if(info.distance > StopNearRange && info.distance < StopFarRange)
          setGoal(SkateboardKidState::Stand);
        else
          setGoal(SkateboardKidState::ShootSkating);
      }
      break;
    case SkateboardKidState::SkateVariation:
      if(util::rand15() < EndVariationChance)
        setGoal(SkateboardKidState::Skate);
      break;
    // Nothing to do here; the death itself is started by the health check above.
    case SkateboardKidState::Death:
      break;
    }
  }

  // The board is animated last, so it copies the animation and frame the kid holds after this
  // tick's move.
  rotateCreatureHead(headTarget);
  patchHeadBone(HeadBone);
  moveCreature(turn, 0_deg);
  animateSkateboard();
}

void SkateboardKid::animateSkateboard()
{
  const auto& skeleton = getSkeleton();
  const auto& boardModel = m_skateboard->getModel();
  gsl_Expects(skeleton->getModel().animations != nullptr);
  // The current animation's offset in the kid's model's animation table; the board plays the
  // animation with the same offset in its own model.
  const auto index = static_cast<std::size_t>(skeleton->getAnim() - skeleton->getModel().animations);
  // an index past the board's own animations would reach into the next model's
  if(!m_boardAnimationCount.has_value())
    m_boardAnimationCount = getLevel().getWorldGeometry().getAnimationCount(boardModel);
  if(index < *m_boardAnimationCount)
  {
    const auto& animation = boardModel.animations[index];
    // The kid's frame is held at the board animation's last frame: first 100, kid frame 15, last
    // 110 gives 110.
    const auto frame = std::min(animation.firstFrame + skeleton->getFrameInAnimation(), animation.lastFrame);
    m_skateboard->setAnimationOptionalFrame(gsl_lite::make_not_null(&animation), frame);
  }
  else
  {
    if(!m_warnedMissingBoardAnimation)
      BOOST_LOG_TRIVIAL(warning) << getNode()->getName() << ": the skateboard's model has no animation " << index
                                 << "; the board keeps its animation";
    // Set after the first miss, so the warning appears once per kid.
    m_warnedMissingBoardAnimation = true;
  }
  m_skateboard->computePose(true);
  // Re-parented every tick so the board follows the kid's node.
  render::scene::setParent(gsl_lite::make_not_null(std::shared_ptr<render::scene::Node>{m_skateboard}), getNode());
}

void SkateboardKid::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // Copies the pointer, not the board, so the same board node is saved.
  auto skateboard = m_skateboard;
  ser("triedShoot", m_triedShoot, "skateboard", SavedSkeleton{skateboard});
}

void SkateboardKid::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  // Loading fills the board from the saved skeleton, then binds its lighting as the constructor
  // does.
  ser("triedShoot", m_triedShoot, "skateboard", SavedSkeleton{m_skateboard});
  bindLighting(*m_skateboard);
}
} // namespace engine::objects
