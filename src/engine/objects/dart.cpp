/*
 * Moves a dart by its animation, wounding the player on touch, and removes it with a ricochet
 * particle once it reaches the floor.
 */
#include "dart.h"

#include "engine/spriteparticles.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
namespace
{
constexpr core::Health DartDamage{50};
// the ricochet shows for six ticks
constexpr int16_t RicochetTicks = 6;
} // namespace

Dart::Dart(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  // Marked collidable from construction, so collide handles contact with the player.
  m_state.collidable = true;
}

Dart::Dart(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Dart::~Dart() = default;

void Dart::update()
{
  auto& level = getLevel(getWorld());
  if(m_state.touchBits.any())
  {
    level.hitVesk(DartDamage);
    // The dart's speed is passed as the splat's length argument.
    spawnBloodSplat(level, m_state.location, core::Length{m_state.speed.get()}, m_state.rotation.y);
  }

  // The location before the step is kept as the start of the line-of-sight trace below.
  const auto start = m_state.location;
  stepAnimation();
  const auto sector = m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  m_state.floor = level.computeFloorHeight(sector, m_state.location.position);
  // Y grows downward: above the floor the dart keeps flying.
  if(m_state.location.position.y < m_state.floor)
    return;

  kill();
  // The ricochet goes where the sight line from the start stops, in that point's room.
  const auto end = level.traceLineOfSight(start, m_state.location.position).second;
  auto ricochet = makeRicochet(level, end);
  // The particle joins the end room's scene node and the level's particle list, and it lasts
  // RicochetTicks ticks.
  render::scene::setParent(gsl_lite::make_not_null(std::shared_ptr<render::scene::Node>{ricochet}), end.room->node);
  ricochet->rotation = m_state.rotation;
  ricochet->counter = RicochetTicks;
  level.getParticles().emplace_back(gsl_lite::make_not_null(std::shared_ptr<Particle>{ricochet}));
}

void Dart::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}
} // namespace engine::objects
