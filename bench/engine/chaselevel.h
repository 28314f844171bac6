// The kit level of the engine benchmarks that run a level as a player meets it: 100 rooms and 400 path-finding boxes
// with 240 items, about 200 of them active: wolves, the other enemies of the object factory table (every animation of
// theirs moving them forward) and, in turn, the other types of the table. The player runs laps through 4 x 4 rooms
// under scripted input, and the creatures chase it over the boxes, so that their path searches start again whenever
// it enters another box. Every sound effect has a short sample. Needs an X display (Xvfb) for the engine it runs on.
#pragma once

#include "benchworld.h"
#include "audio/soundengine.h"
#include "engine/animationids.h"
#include "engine/audioengine.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/objects/creaturemodels.h"
#include "engine/objects/object.h"
#include "engine/objects/objectfactory.h"
#include "engine/soundeffects_qx1.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/factorymodels.h"
#include "engine/worldrun/playerlevel.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/levelpieces.h"
#include "support/testworld/scriptedinput.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace bench::chase
{
using engine::QX1ItemId;
using engine::objects::FactoryKind;
using testsupport::testworld::InputTick;
using testsupport::testworld::LevelBuilder;

// items; pickups and some models have no update of their own, so that about 200 of them are active
constexpr int ItemCount = 240;

// A 10 x 10 grid of rooms of 8 x 8 sectors, joined by portals where neighbours overlap by two sector columns; each
// room's 6 x 6 open sectors hold 2 x 2 boxes of 3 x 3 sectors, each overlapping the boxes beside it, in its own room
// and in the next.
constexpr int GridSize = 10;
constexpr int RoomSectors = 8;
constexpr int RoomStride = (RoomSectors - 2) * 1024;
constexpr int BoxSectors = 3;
constexpr int BoxesPerSide = 2;

// The enemies of the table: one item in every EnemyShare is one of them, every other one of those a wolf.
constexpr std::array Enemies{QX1ItemId::Bear, QX1ItemId::Gorilla, QX1ItemId::LionMale, QX1ItemId::LionFemale,
  QX1ItemId::Panther, QX1ItemId::TRex, QX1ItemId::Raptor, QX1ItemId::Dravik, QX1ItemId::Tolvan,
  QX1ItemId::SkateboardKid, QX1ItemId::Cowboy, QX1ItemId::Sarn, QX1ItemId::FlyingMutant, QX1ItemId::CentaurMutant,
  QX1ItemId::Quessa, QX1ItemId::TorsoBoss, QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileInWater,
  QX1ItemId::RatOnLand, QX1ItemId::RatInWater};
constexpr std::size_t EnemyBones = 23;
constexpr int EnemyShare = 3;
constexpr int32_t EnemySpeed = 24;

// The player runs and turns, walks and stands, each in the animation of its state.
inline std::vector<worldtest::PlayerAnimation> playerMoves()
{
  return worldtest::groundMoves(32, 64, 64);
}

inline LevelBuilder chaseLevel()
{
  LevelBuilder b;
  std::vector<std::size_t> rooms;
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
      rooms.push_back(b.addRoom(x * RoomStride, z * RoomStride, RoomSectors, RoomSectors, 0, -4096));
  // boxes[room][bz][bx]
  std::vector<std::array<std::array<std::size_t, BoxesPerSide>, BoxesPerSide>> boxes(rooms.size());
  for(std::size_t r = 0; r < rooms.size(); ++r)
    for(int bz = 0; bz < BoxesPerSide; ++bz)
      for(int bx = 0; bx < BoxesPerSide; ++bx)
        boxes[r][bz][bx] = b.addBox(rooms[r], 1 + bx * BoxSectors, 1 + bz * BoxSectors, bx * BoxSectors + BoxSectors,
          bz * BoxSectors + BoxSectors);
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
    {
      const auto here = static_cast<std::size_t>(z * GridSize + x);
      for(int i = 0; i < BoxesPerSide; ++i)
      {
        b.overlap(boxes[here][i][0], boxes[here][i][1]);
        b.overlap(boxes[here][0][i], boxes[here][1][i]);
      }
      if(x + 1 < GridSize)
      {
        b.connect(rooms[here], rooms[here + 1]);
        for(int i = 0; i < BoxesPerSide; ++i)
          b.overlap(boxes[here][i][BoxesPerSide - 1], boxes[here + 1][i][0]);
      }
      if(z + 1 < GridSize)
      {
        b.connect(rooms[here], rooms[here + GridSize]);
        for(int i = 0; i < BoxesPerSide; ++i)
          b.overlap(boxes[here][BoxesPerSide - 1][i], boxes[here + GridSize][0][i]);
      }
    }

  const auto middle = rooms[static_cast<std::size_t>(GridSize / 2 * GridSize + GridSize / 2)];
  b.addCamera(
    {{GridSize / 2 * RoomStride + 2048, -512, GridSize / 2 * RoomStride + 2048}, 0, static_cast<uint16_t>(middle)});
  b.addSimpleModel(0, 1, worldtest::playerAnimations(playerMoves()));
  // on the lap's first corner
  b.addItem(0, rooms[static_cast<std::size_t>(2 * GridSize + 2)], 4, 3);
  // the pose of a player seized by a tyrannosaur
  b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::AlternativeVesk), 1,
    testsupport::testworld::permissiveAnimations({46, 46}, 1, 16));
  b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::Wolf), testsupport::testworld::WolfBones,
    testsupport::testworld::wolfAnimations());

  std::vector<QX1ItemId> types;
  std::vector<QX1ItemId> enemies;
  std::set<QX1ItemId> models;
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == QX1ItemId::Vesk || type == QX1ItemId::Wolf || kind == FactoryKind::Unsupported)
      continue;
    switch(*kind)
    {
    case FactoryKind::Sprite:
      b.addSpriteSequence(static_cast<uint16_t>(type), 2);
      types.emplace_back(type);
      break;
    case FactoryKind::Model:
      if(std::ranges::find(Enemies, type) != Enemies.end())
      {
        auto animations = testsupport::testworld::permissiveAnimations(worldtest::factoryEnemyStates(), EnemyBones, 16);
        for(auto& animation : animations)
          animation.speed = EnemySpeed << 16;
        b.addSimpleModel(static_cast<uint16_t>(type), EnemyBones, animations);
        // the kid's board plays the animations of the kid's
        if(type == QX1ItemId::SkateboardKid)
          b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::Skateboard), 2,
            testsupport::testworld::permissiveAnimations(worldtest::factoryEnemyStates(), 2, 16));
        enemies.emplace_back(type);
        break;
      }
      [[fallthrough]];
    case FactoryKind::HiddenModel:
    case FactoryKind::WalkingMutant:
    case FactoryKind::Unsupported:
    {
      // a creature's model holds the bones its code addresses, or the level is refused
      const auto bones = std::max(worldtest::factoryObjectBoneCount(type), engine::objects::getCreatureBones(type));
      b.addSimpleModel(
        static_cast<uint16_t>(type), bones, testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, bones, 16));
      models.emplace(type);
      types.emplace_back(type);
      break;
    }
    }
  }
  if(models.contains(QX1ItemId::WalkingMutant1) && !models.contains(QX1ItemId::FlyingMutant) &&
     std::ranges::find(enemies, QX1ItemId::FlyingMutant) == enemies.end())
  {
    constexpr auto bones = engine::objects::getCreatureBones(QX1ItemId::FlyingMutant);
    b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::FlyingMutant), bones,
      testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, bones, 16));
  }

  // every named sound effect plays one short sample, so that the creatures', the particles' and the player's sounds
  // start voices as in a level with its sounds
  b.addSample(testsupport::levelfile::wavFile(std::vector<uint8_t>(110, 128)));
  for(const auto& entry : engine::detail::qx1SoundEffectNames)
    b.addSoundEffect(static_cast<uint16_t>(entry.value), {0, 0x7FFF, 8, 0, 0, 1 << 2, 0});

  // item slot i: room i % 100 (so that every room gets two or three), on one of the room's open sectors in turn
  std::size_t nextType = 0;
  for(int slot = 0; slot < ItemCount; ++slot)
  {
    QX1ItemId type;
    if(slot % EnemyShare == 0)
      type = (slot / EnemyShare) % 2 == 0 || enemies.empty()
               ? QX1ItemId::Wolf
               : enemies[static_cast<std::size_t>(slot / EnemyShare / 2) % enemies.size()];
    else
      type = types[nextType++ % types.size()];
    const auto room = rooms[static_cast<std::size_t>(slot) % rooms.size()];
    const auto place = slot / static_cast<int>(rooms.size());
    b.addItem(static_cast<uint16_t>(type), room, 1 + (place * 2) % 6, 1 + (place * 5 + 1) % 6);
  }
  return b;
}

// The player's lap: a square through 4 x 4 rooms along lanes that no item stands in (the fourth sector column and
// the fourth sector row of the rooms), run by steering for its corners in turn.
constexpr int LaneX0 = 2 * RoomStride + 4 * 1024 + 512;
constexpr int LaneX1 = 5 * RoomStride + 4 * 1024 + 512;
constexpr int LaneZ0 = 2 * RoomStride + 3 * 1024 + 512;
constexpr int LaneZ1 = 5 * RoomStride + 3 * 1024 + 512;
constexpr std::array<std::array<int, 2>, 4> Corners{
  {{LaneX0, LaneZ0}, {LaneX1, LaneZ0}, {LaneX1, LaneZ1}, {LaneX0, LaneZ1}}};
// a corner counts as reached this near
constexpr int CornerReach = 1024;
// steering holds Left or Right beyond this much off the corner's direction
constexpr int32_t SteerSlack = 0x0400 << 16;

// Forward, and Left or Right while the next corner lies off to that side.
class Steering
{
public:
  const InputTick& next(const core::GenericVec<core::Length>& position, const core::Angle& heading)
  {
    auto toCorner = [&]
    {
      return core::GenericVec<core::Length>{core::Length{Corners[m_corner][0]} - position.x, core::Length{0},
        core::Length{Corners[m_corner][1]} - position.z};
    };
    if(toCorner().length() < core::Length{CornerReach})
      m_corner = (m_corner + 1) % Corners.size();
    const auto offset = toCorner();
    const auto turn = (core::angleFromAtan(offset.x, offset.z) - heading).get();
    if(turn > SteerSlack)
      return m_right;
    if(turn < -SteerSlack)
      return m_left;
    return m_ahead;
  }

private:
  std::size_t m_corner = 0;
  const InputTick m_ahead{{hid::Action::Forward}, {}};
  const InputTick m_left{{hid::Action::Forward, hid::Action::Left}, {}};
  const InputTick m_right{{hid::Action::Forward, hid::Action::Right}, {}};
};

// The level running: every object with an update of its own activated, the player steered round its lap (god mode
// keeps it alive among the creatures).
class Run
{
public:
  Run() : fixture{chaseLevel(), Input::Scripted}
  {
    for(const auto& [id, object] : world().getObjectManager().getObjects())
      if(object->hasUpdateFunction && object.get() != world().getPlayerObject())
        object->activate();
  }

  [[nodiscard]] engine::world::World& world() const noexcept
  {
    return *fixture.world;
  }

  // The steering input of this tick.
  void steer()
  {
    const auto& player = world().getPlayerObject()->m_state;
    fixture.scripted->getInput().apply(m_steering.next(player.location.position, player.rotation.y));
  }
  // What a pass of the frame loop does for the sound between ticks: the sound engine's voices, listener and emitters.
  void updateSound()
  {
    world().getAudioEngine().getSoundEngine()->update();
  }

  // The creatures wake and set off, the emitters' particles build up, every buffer a tick or frame reuses grows.
  void warmUp(int ticks = 1200)
  {
    for(int tick = 0; tick < ticks; ++tick)
    {
      steer();
      updateSound();
      world().gameTick(true);
    }
  }

  WorldFixture fixture;

private:
  Steering m_steering;
};
} // namespace bench::chase
