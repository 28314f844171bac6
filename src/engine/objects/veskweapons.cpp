// The player object's hands: weapon handling per tick, target choice, aiming and firing.
#include "core/logging.h"
#include "engine/cameracontroller.h"
#include "engine/objectmanager.h"
#include "engine/particle.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/skeletalmodeltype.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "render/scene/node.h"
#include "util/helpers.h"
#include "veskobject.h"
#include "weapon.h"

#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <limits>
#include <stdexcept>

namespace engine::objects
{
namespace
{
using namespace core::literals;

// W x (r - 16384) / 32768 of a draw r: within [-W/2, W/2).
[[nodiscard]] core::Angle randomSpread(core::Angle width) noexcept
{
  return core::Angle{static_cast<int32_t>(int64_t{width.get()} * (util::rand15() - 16384) / 32768)};
}

// True for the three states in which a weapon is being drawn, held or put away.
[[nodiscard]] bool holdsOrHandlesWeapon(HandStatus status) noexcept
{
  switch(status)
  {
  case HandStatus::DrawWeapon:
  case HandStatus::Holster:
  case HandStatus::Combat:
    return true;
  case HandStatus::None:
  case HandStatus::Grabbing:
    return false;
  }
  return false;
}

// Other types yield no sound, so hitting them is silent.
[[nodiscard]] std::optional<QX1SoundEffect> hurtSound(core::TypeId type) noexcept
{
  switch(static_cast<QX1ItemId>(type.get()))
  {
  case QX1ItemId::Wolf:
    return QX1SoundEffect::WolfHurt;
  case QX1ItemId::Bear:
    return QX1SoundEffect::BearHurt;
  case QX1ItemId::LionMale:
  case QX1ItemId::LionFemale:
    return QX1SoundEffect::LionHurt;
  case QX1ItemId::RatOnLand:
    return QX1SoundEffect::RatHurt;
  case QX1ItemId::SkateboardKid:
    return QX1SoundEffect::SkateboardKidHurt;
  case QX1ItemId::TorsoBoss:
    return QX1SoundEffect::TorsoBossHurt;
  default:
    return std::nullopt;
  }
}

// Where shots and target searches of the weapon start: above the object's position, in its room.
[[nodiscard]] Location shotOrigin(const Object& shooter, const Weapon& weapon)
{
  auto origin = shooter.m_state.location;
  origin.position.y -= weapon.gunHeight;
  return origin;
}

// The yaw's magnitude as a target score; INT32_MIN has no positive int32 counterpart, so it maps
// to INT32_MAX and still ranks as the worst score.
[[nodiscard]] uint32_t absoluteYaw(core::Angle y) noexcept
{
  return y.get() == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<uint32_t>(std::abs(y.get()));
}
} // namespace

// weapon handling

void VeskObject::updateVeskWeaponsStatus(const hid::InputHandler& input)
{
  // Each arm's flash timeout counts down one per tick until it reaches zero; the pose shows that
  // arm's flash while it is non-zero.
  for(auto* arm : {&leftArm, &rightArm})
    if(arm->flashTimeout > 0_frame)
      arm->flashTimeout -= 1_frame;

  auto& player = getPlayerRecord();
  // toggle does nothing with no weapon chosen; it starts a draw from None (both arm frames at 0)
  // or starts a holster from Combat, and leaves every other state as it is.
  const auto toggle = [this, &player]()
  {
    if(player.selectedWeaponType == WeaponType::None)
      return;
    if(handStatus == HandStatus::None)
    {
      leftArm.frame = rightArm.frame = 0_frame;
      handStatus = HandStatus::DrawWeapon;
    }
    else if(handStatus == HandStatus::Combat)
    {
      handStatus = HandStatus::Holster;
    }
  };

  // The branches are tried in order: a dead player drops the weapon at once, and under water a
  // held weapon is only put away.
  if(m_state.health < core::Health{1})
  {
    handStatus = HandStatus::None;
  }
  else if(underwaterState != UnderwaterState::OnLand)
  {
    if(handStatus == HandStatus::Combat)
      toggle();
  }
  else if(player.requestedWeaponType == player.selectedWeaponType)
  {
    // When the request matches the choice, the Holster key toggles, but only while the inventory
    // still holds that weapon's item.
    if(input.hasDebouncedAction(hid::Action::Holster) && player.selectedWeaponType != WeaponType::None)
    {
      auto& inventory = player.getInventory();
      if(inventory.count(inventory.getAmmo(player.selectedWeaponType).weaponItemType) > 0)
        toggle();
    }
  }
  else if(handStatus == HandStatus::None)
  {
    player.selectedWeaponType = player.requestedWeaponType;
    initWeaponAnimData();
    toggle();
  }
  else if(handStatus == HandStatus::Combat)
  {
    toggle();
  }

  const auto selected = player.selectedWeaponType;
  // with no weapon chosen (a savegame's record may say so) there is nothing to draw or put away: the hands are free
  if(selected == WeaponType::None && holdsOrHandlesWeapon(handStatus))
    handStatus = HandStatus::None;
  switch(handStatus)
  {
  case HandStatus::DrawWeapon:
    setCameraToCombat();
    if(selected == WeaponType::Shotgun)
      drawShotgun();
    else
      drawTwoWeapons(selected);
    break;
  // Putting a weapon away restores the normal head mesh before the holster step runs.
  case HandStatus::Holster:
    setHeadMesh(QX1ItemId::Vesk);
    rebuildSkeletonMesh();
    switch(selected)
    {
    case WeaponType::Pistols:
    case WeaponType::Magnums:
    case WeaponType::Uzis:
      holsterTwoWeapons(selected);
      break;
    case WeaponType::Shotgun:
      holsterShotgun();
      break;
    case WeaponType::None: // the hands were freed above
      break;
    }
    break;
  case HandStatus::Combat:
    setHeadMesh(QX1ItemId::Vesk);
    if(selected != WeaponType::None)
    {
      // The head mesh is swapped only while fire is held and ammo remains; the swap is reset to
      // the normal head at the start of every combat tick.
      if(player.getInventory().getAmmo(selected).shots > 0 && input.hasAction(hid::Action::Action))
        setHeadMesh(QX1ItemId::VeskUzisAnim);
      setCameraToCombat();
      if(selected == WeaponType::Shotgun)
        updateShotgun(input);
      else
        updateTwoWeapons(selected, input);
    }
    rebuildSkeletonMesh();
    break;
  case HandStatus::None:
  case HandStatus::Grabbing:
    break;
  }
}

void VeskObject::setCameraToCombat()
{
  // Cinematic and free-look camera modes keep control; any other mode switches to combat.
  const auto mode = getCameraMode();
  if(mode != CameraMode::Cinematic && mode != CameraMode::FreeLook)
    setCameraMode(CameraMode::Combat);
}

void VeskObject::setHeadMesh(QX1ItemId model)
{
  constexpr std::size_t Head = 14;
  // The head part takes the head bone's mesh from the given model.
  overrideMeshPart(Head, model, Head);
}

void VeskObject::initWeaponAnimData()
{
  for(auto* arm : {&leftArm, &rightArm})
  {
    arm->frame = 0_frame;
    arm->aiming = false;
    arm->aimRotation = {};
    arm->flashTimeout = 0_frame;
  }
  aimAt = nullptr;

  // A level without the model yields a default keyframe instead of failing.
  const auto firstFrameOf = [this](QX1ItemId type)
  {
    const auto* model = getLevel().findAnimatedModelForType(core::TypeId{type});
    return model == nullptr ? world::Keyframe{} : model->frames;
  };
  // Meshes are only swapped when a weapon is already out, such as after a load or a change made
  // while armed.
  const bool armed = holdsOrHandlesWeapon(handStatus);
  const auto selected = getPlayerRecord().selectedWeaponType;
  switch(selected)
  {
  case WeaponType::None:
    leftArm.weaponAnimData = rightArm.weaponAnimData = firstFrameOf(QX1ItemId::Vesk);
    break;
  case WeaponType::Pistols:
  case WeaponType::Magnums:
  case WeaponType::Uzis:
    leftArm.weaponAnimData = rightArm.weaponAnimData = firstFrameOf(QX1ItemId::VeskPistolsAnim);
    if(armed)
    {
      leftArm.overrideDrawTwoWeaponsMeshes(*this, selected);
      rightArm.overrideDrawTwoWeaponsMeshes(*this, selected);
      rebuildSkeletonMesh();
    }
    break;
  case WeaponType::Shotgun:
    leftArm.weaponAnimData = rightArm.weaponAnimData = firstFrameOf(QX1ItemId::VeskShotgunAnim);
    if(armed)
      overrideDrawShotgunMeshes();
    break;
  }
}

void VeskObject::drawTwoWeapons(WeaponType type)
{
  // Both arms move in step, so only the left frame is read. A frame outside 4 to 22 jumps to 5;
  // from there it counts up, the guns appear at 12 and at 22 the weapons are ready and the frame
  // resets to 0.
  const auto f = leftArm.frame;
  auto next = 5_frame;
  if(f >= 4_frame && f <= 22_frame)
  {
    next = f + 1_frame;
    if(f == 12_frame)
    {
      leftArm.overrideDrawTwoWeaponsMeshes(*this, type);
      rightArm.overrideDrawTwoWeaponsMeshes(*this, type);
      rebuildSkeletonMesh();
      playSoundEffect(QX1SoundEffect::VeskDrawWeapon);
    }
    else if(f == 22_frame)
    {
      readyTwoWeapons();
      next = 0_frame;
    }
  }
  leftArm.frame = rightArm.frame = next;
}

void VeskObject::drawShotgun()
{
  // As for two weapons but over 12 to 46: an outside frame jumps to 13, the meshes swap at 22 and
  // the shotgun is ready at 46.
  const auto f = leftArm.frame;
  auto next = 13_frame;
  if(f >= 12_frame && f <= 46_frame)
  {
    next = f + 1_frame;
    if(f == 22_frame)
    {
      overrideDrawShotgunMeshes();
      playSoundEffect(QX1SoundEffect::VeskDrawWeapon);
    }
    else if(f == 46_frame)
    {
      readyShotgun();
      next = 0_frame;
    }
  }
  leftArm.frame = rightArm.frame = next;
}

namespace
{
// Puts both arms at frame 0 of the given weapon frames, enters Combat, centres torso and head and
// drops the target.
void readyWeapons(VeskObject& vesk, const world::Keyframe& frames)
{
  for(auto* arm : {&vesk.leftArm, &vesk.rightArm})
  {
    arm->frame = 0_frame;
    arm->aiming = false;
    arm->aimRotation = {};
    arm->weaponAnimData = frames;
  }
  vesk.handStatus = HandStatus::Combat;
  vesk.torsoRotation.x = vesk.torsoRotation.y = 0_deg;
  vesk.headRotation.x = vesk.headRotation.y = 0_deg;
  vesk.aimAt = nullptr;
}
} // namespace

void VeskObject::readyTwoWeapons()
{
  const auto* model = getLevel().findAnimatedModelForType(core::TypeId{QX1ItemId::VeskPistolsAnim});
  gsl_Expects(model != nullptr);
  readyWeapons(*this, model->frames);
}

void VeskObject::readyShotgun()
{
  const auto* model = getLevel().findAnimatedModelForType(core::TypeId{QX1ItemId::VeskShotgunAnim});
  gsl_Expects(model != nullptr);
  readyWeapons(*this, model->frames);
}

void VeskObject::holsterTwoWeapons(WeaponType type)
{
  leftArm.stepHolsterTwoWeapons(*this, type);
  rightArm.stepHolsterTwoWeapons(*this, type);
  // The holster ends once both arms reach frame 5.
  if(leftArm.frame == 5_frame && rightArm.frame == 5_frame)
  {
    handStatus = HandStatus::None;
    leftArm.frame = rightArm.frame = 0_frame;
    aimAt = nullptr;
    leftArm.aiming = rightArm.aiming = false;
  }
  // Head and torso follow a quarter of the summed aim, which is half the mean: with aims of 40°
  // and 20° each turns by 15°.
  headRotation.x = torsoRotation.x = (leftArm.aimRotation.x + rightArm.aimRotation.x) / 4;
  headRotation.y = torsoRotation.y = (leftArm.aimRotation.y + rightArm.aimRotation.y) / 4;
}

void VeskObject::holsterShotgun()
{
  leftArm.stepHolsterShotgun(*this);
  rightArm.frame = leftArm.frame;
  rightArm.aiming = leftArm.aiming;
  // The torso's turn halves every tick, for example 40° then 20° then 10°, while the head snaps
  // straight.
  torsoRotation.x = torsoRotation.x / 2;
  torsoRotation.y = torsoRotation.y / 2;
  headRotation.x = headRotation.y = 0_deg;
}

void VeskObject::updateTwoWeapons(WeaponType type, const hid::InputHandler& input)
{
  const auto& weapon = Weapon::get(type);
  updateTarget(weapon, input);

  leftArm.updateAimRotation(weapon, weaponTargetVector);
  rightArm.updateAimRotation(weapon, weaponTargetVector);

  // Head and torso turn by half the aim of the one arm that aims, or by half the mean of both;
  // with neither aiming they keep their last turn.
  if(leftArm.aiming && !rightArm.aiming)
  {
    headRotation.x = torsoRotation.x = leftArm.aimRotation.x / 2;
    headRotation.y = torsoRotation.y = leftArm.aimRotation.y / 2;
  }
  else if(!leftArm.aiming && rightArm.aiming)
  {
    headRotation.x = torsoRotation.x = rightArm.aimRotation.x / 2;
    headRotation.y = torsoRotation.y = rightArm.aimRotation.y / 2;
  }
  else if(leftArm.aiming && rightArm.aiming)
  {
    headRotation.x = torsoRotation.x = (leftArm.aimRotation.x + rightArm.aimRotation.x) / 4;
    headRotation.y = torsoRotation.y = (leftArm.aimRotation.y + rightArm.aimRotation.y) / 4;
  }

  // the right arm first: with one shot left it fires and the left finds the gun empty
  rightArm.stepTwoWeapons(*this, weapon, input);
  leftArm.stepTwoWeapons(*this, weapon, input);
}

void VeskObject::updateShotgun(const hid::InputHandler& input)
{
  const auto& weapon = Weapon::get(WeaponType::Shotgun);
  updateTarget(weapon, input);

  // Only the left arm aims and steps the shotgun; the right arm copies its frame so both poses
  // stay in step.
  leftArm.updateAimRotation(weapon, weaponTargetVector);
  if(leftArm.aiming)
  {
    torsoRotation.x = leftArm.aimRotation.x / 2;
    torsoRotation.y = leftArm.aimRotation.y / 2;
    headRotation.x = headRotation.y = 0_deg;
  }

  leftArm.stepShotgun(*this, input);
  rightArm.frame = leftArm.frame;
}

void VeskObject::overrideDrawShotgunMeshes()
{
  // The shotgun draw takes the torso part from the plain model and both hand parts from the
  // shotgun model; the holster swaps the same three parts the other way.
  overrideMeshPart(7, QX1ItemId::Vesk, 7);
  overrideMeshPart(10, QX1ItemId::VeskShotgunAnim, 10);
  overrideMeshPart(13, QX1ItemId::VeskShotgunAnim, 13);
  rebuildSkeletonMesh();
}

void VeskObject::overrideHolsterShotgunMeshes()
{
  overrideMeshPart(7, QX1ItemId::VeskShotgunAnim, 7);
  overrideMeshPart(10, QX1ItemId::Vesk, 10);
  overrideMeshPart(13, QX1ItemId::Vesk, 13);
  rebuildSkeletonMesh();
  playSoundEffect(QX1SoundEffect::VeskDrawWeapon);
}

void VeskObject::overrideMeshPart(std::size_t part, QX1ItemId model, std::size_t bone)
{
  // A level without the model, or a model or skeleton without the bone (a player model posed by its keyframes
  // alone), leaves the part as it is: the hand shows no weapon.
  const auto* src = getLevel().findAnimatedModelForType(core::TypeId{model});
  auto& skeleton = *getSkeleton();
  if(src == nullptr || bone >= src->bones.size() || part >= skeleton.getBoneCount())
    return;
  skeleton.getMeshPart(part).mesh = src->bones[bone].mesh;
}

void VeskObject::rebuildSkeletonMesh()
{
  getSkeleton()->rebuildMesh();
}

// aiming and firing

Location VeskObject::getBoundingBoxCentreLocation(const ModelObject& object) const
{
  // The box comes from whichever keyframe of the pair the bias is nearer to.
  const auto pair = object.getSkeleton()->getKeyframePair();
  const auto& keyframe = pair.bias <= 0.5f ? pair.firstKeyframe : pair.secondKeyframe;
  const auto box = keyframe.getBoundingBox();
  gsl_Expects(box.x.isValid() && box.z.isValid());
  // The centre of x and z and a point one third of the way from y.min toward y.max: with y from
  // -600 to 0 the point is at -400. The offset is turned by the object's yaw.
  const core::GenericVec<core::Length> offset{(box.x.min + box.x.max) / 2, box.y.min + (box.y.max - box.y.min) / 3,
    (box.z.min + box.z.max) / 2};
  auto location = object.m_state.location;
  location.position += util::rotateY(offset, object.m_state.rotation.y);
  return location;
}

void VeskObject::updateAimingState(const Weapon& weapon)
{
  // With no target both arms rest and the aim vector is zero.
  if(aimAt == nullptr)
  {
    leftArm.aiming = rightArm.aiming = false;
    weaponTargetVector = {};
    return;
  }

  const auto origin = shotOrigin(*this, weapon);
  const auto target = getBoundingBoxCentreLocation(*aimAt);
  const auto angles = core::getVectorAngles(target.position - origin.position);
  // The angle to the target relative to the body, without the torso's own turn.
  const core::QXRotationXY relative{angles.x - m_state.rotation.x, angles.y - m_state.rotation.y};

  if(!getLevel().traceLineOfSight(origin, target.position).first)
  {
    leftArm.aiming = rightArm.aiming = false;
  }
  else if(weapon.lockLimits.contains(relative))
  {
    leftArm.aiming = rightArm.aiming = true;
  }
  else
  {
    leftArm.aiming = leftArm.aiming && weapon.leftArmLimits.contains(relative);
    rightArm.aiming = rightArm.aiming && weapon.rightArmLimits.contains(relative);
  }
  // The vector is stored even when no arm aims, so the arms can keep turning toward it.
  weaponTargetVector = relative;
}

void VeskObject::updateTarget(const Weapon& weapon, const hid::InputHandler& input)
{
  if(!input.hasAction(hid::Action::Action))
  {
    // without fire held the arms follow the best target in sight
    aimAt = nullptr;
    findTarget(weapon);
    return;
  }

  // With fire held the current target is checked again before any new search.
  updateAimingState(weapon);
  if(aimAt == nullptr)
  {
    findTarget(weapon);
    return;
  }
  if(leftArm.aiming || rightArm.aiming)
    return;

  // Held fire keeps a target whose lock is lost (the arms lower and wait) unless a search finds one an arm can aim at.
  auto held = std::move(aimAt);
  const auto heldVector = weaponTargetVector;
  findTarget(weapon);
  if(aimAt != nullptr && (leftArm.aiming || rightArm.aiming))
    return;
  aimAt = std::move(held);
  weaponTargetVector = heldVector;
}

void VeskObject::findTarget(const Weapon& weapon)
{
  // The best score starts at INT32_MAX, so any candidate that passes all tests and has a lower yaw
  // score is taken.
  const auto origin = shotOrigin(*this, weapon);
  aimAt = nullptr;
  uint32_t best = std::numeric_limits<int32_t>::max();
  const auto range = int64_t{weapon.targetRange.get()};

  for(const auto& [id, entry] : getWorld().getObjectManager().getObjects())
  {
    const auto& object = entry.get();
    // Dead objects, the player itself, objects that are not model objects (with a warning), hidden
    // ones and inactive ones are all skipped.
    if(object->m_state.health < core::Health{1} || object.get() == this)
      continue;
    auto candidate = std::dynamic_pointer_cast<ModelObject>(object);
    if(candidate == nullptr)
    {
      const auto node = object->getNode();
      BOOST_LOG_TRIVIAL(warning) << "Ignoring non-model object " << (node != nullptr ? node->getName() : "");
      continue;
    }
    if(!candidate->getNode()->isVisible() || !candidate->isActive)
      continue;

    const auto d = candidate->m_state.location.position - origin.position;
    const auto dx = int64_t{d.x.get()};
    const auto dy = int64_t{d.y.get()};
    const auto dz = int64_t{d.z.get()};
    // The per-axis test rejects far objects before squaring and bounds each square; a point within
    // range on every axis may still fall outside the sphere: with range 8192, (6000, 0, 6000)
    // gives 72000000, which is not below 67108864.
    if(std::abs(dx) > range || std::abs(dy) > range || std::abs(dz) > range
       || dx * dx + dy * dy + dz * dz >= range * range)
      continue;

    const auto target = getBoundingBoxCentreLocation(*candidate);
    if(!getLevel().traceLineOfSight(origin, target.position).first)
      continue;

    const auto angles = core::getVectorAngles(target.position - origin.position);
    // Unlike the aiming check, the search measures angles from the turned torso.
    const core::QXRotationXY relative{
      angles.x - m_state.rotation.x - torsoRotation.x, angles.y - torsoRotation.y - m_state.rotation.y};
    if(!weapon.lockLimits.contains(relative))
      continue;

    // The smallest absolute yaw wins; on a tie the object found first stays.
    if(const auto score = absoluteYaw(relative.y); score < best)
    {
      aimAt = std::move(candidate);
      best = score;
    }
  }

  // The arm flags and aim vector are recomputed for the chosen target, or cleared when none is
  // found.
  updateAimingState(weapon);
}

bool VeskObject::tryShoot(WeaponType type, const std::shared_ptr<ModelObject>& target, const ModelObject& shooter,
  const core::QXRotationXY& angles)
{
  auto& player = getPlayerRecord();
  auto& ammo = player.getInventory().getAmmo(type);
  // An empty weapon clicks and asks for pistols, which the next status update switches to once the
  // hands are free.
  if(ammo.shots == 0)
  {
    playSoundEffect(QX1SoundEffect::EmptyAmmo);
    player.requestedWeaponType = WeaponType::Pistols;
    return false;
  }
  ammo.shots -= 1;
  fireWeapon(type, target, shooter, angles);
  return true;
}

void VeskObject::fireShotgun()
{
  auto& player = getPlayerRecord();
  auto& ammo = player.getInventory().getAmmo(WeaponType::Shotgun);
  // An empty shotgun asks for pistols without the click sound.
  if(ammo.shots == 0)
  {
    player.requestedWeaponType = WeaponType::Pistols;
    return;
  }
  ammo.shots -= 1;

  constexpr auto PelletSpread = 10_deg;
  // One shot uses one unit of ammo and fires roundsPerShot pellets; each gets up to ±5° of extra
  // spread on both axes before fireWeapon adds its own.
  for(std::uint64_t pellet = 0; pellet < ammo.roundsPerShot; ++pellet)
  {
    const auto s1 = randomSpread(PelletSpread);
    const auto s2 = randomSpread(PelletSpread);
    fireWeapon(WeaponType::Shotgun, aimAt, *this,
      {leftArm.aimRotation.x + s2, m_state.rotation.y + s1 + leftArm.aimRotation.y});
  }
  playSoundEffect(Weapon::get(WeaponType::Shotgun).shotSound);
}

void VeskObject::fireWeapon(WeaponType type, const std::shared_ptr<ModelObject>& target, const ModelObject& shooter,
  const core::QXRotationXY& angles)
{
  gsl_Expects(type != WeaponType::None);
  const auto& weapon = Weapon::get(type);
  auto& ammo = getPlayerRecord().getInventory().getAmmo(type);

  const auto origin = shotOrigin(shooter, weapon);
  const auto s1 = randomSpread(weapon.shotSpread);
  const auto s2 = randomSpread(weapon.shotSpread);
  const core::QXRotation shot{angles.x + s2, angles.y + s1, 0_deg};

  // in render space (x, -y, -z); direction points against the shot
  const auto direction = glm::normalize(glm::vec3{shot.toMatrix()[2]});
  const auto start = origin.position.toRenderSystem();

  // Each bone sphere of the target is tested against the shot line; with no target the shot always
  // misses.
  std::optional<float> nearest;
  if(target != nullptr)
  {
    for(const auto& sphere : target->getSkeleton()->collectBoneSpheres())
    {
      // The sphere centre is moved into render space by the sphere's own transform.
      const auto centre = glm::vec3{sphere.transform * glm::vec4{sphere.center.toRenderSystem(), 1.0f}};
      const auto w = start - centre;
      const auto radius = sphere.radius.get<float>();
      const auto b = 2 * glm::dot(w, direction);
      // Because direction has unit length, the line meets the sphere where t² + b·t + (w·w − r²) =
      // 0; a negative discriminant means no meeting point.
      const auto q = b * b - 4 * (glm::dot(w, w) - radius * radius);
      if(q < 0)
        continue;
      // the farthest meeting point along the shot; a later sphere wins a tie
      const auto t = (-b - std::sqrt(q)) / 2;
      if(!nearest.has_value() || t <= *nearest)
        nearest = t;
    }
  }

  if(nearest.has_value())
  {
    ammo.hits += 1;
    // The hit point is turned back to world units by truncation and by negating y and z.
    const auto p = start + *nearest * direction;
    const auto trunc = [](float v)
    {
      return core::Length{static_cast<int32_t>(v)};
    };
    hitTarget(*target, {trunc(p.x), -trunc(p.y), -trunc(p.z)}, weapon.damage);
    return;
  }

  ammo.misses += 1;
  constexpr float ShotLength = 16384;
  const auto& o = origin.position;
  // The end point lies 16384 units along the shot; the direction is converted back to world axes
  // and subtracted because it points against the shot.
  const core::GenericVec<core::Length> end{o.x - core::Length{static_cast<int32_t>(ShotLength * direction.x)},
    o.y - core::Length{static_cast<int32_t>(-ShotLength * direction.y)},
    o.z - core::Length{static_cast<int32_t>(-ShotLength * direction.z)}};
  // The ricochet appears where line of sight along the shot ends.
  spawnRicochet(getLevel().traceLineOfSight(origin, end).second);
}

void VeskObject::hitTarget(ModelObject& object, const core::GenericVec<core::Length>& position, core::Health damage)
{
  auto& state = object.m_state;
  // A kill counts only when a living target's health drops to zero or below: health 50 with damage
  // 50 counts, while a target already at 0 does not count again.
  if(state.health > core::Health{0} && damage >= state.health)
    getPlayerRecord().kills += 1;
  state.isHit = true;
  state.health -= damage;

  auto& particles = getWorld().getParticleWorld();
  // The blood splat takes the hit point, the target's room, speed and yaw.
  particles.getParticles().emplace_back(ParticlePtr{createBloodSplat(
    particles, Location{state.location.room, position}, core::Length{state.speed.get()}, state.rotation.y)});

  // The hurt sound plays only if the target survives the hit.
  if(state.health > core::Health{0})
    if(const auto sound = hurtSound(state.type); sound.has_value())
      object.playSoundEffect(*sound);
}
} // namespace engine::objects
