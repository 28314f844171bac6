// The doppelganger in running kit levels: its fall into a pit deeper than the player's floor, the triggers it runs
// falling and landing, its saved members, and a game flow's script placing its mirror.
#include "engine/objects/doppelganger.h"
#include "engine/objects/weapon.h"
#include "engine/script/scriptengine.h"
#include "engine/skeletalmodelnode.h"
#include "enemytesting.h"
#include "support/tempdir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::QX1ItemId;
using engine::QX1TrackId;
using engine::VeskStateId;
using engine::objects::Doppelganger;
using testsupport::testworld::InputTick;

// the mirror centre that puts the doppelganger on sector (10 - x, 10 - z) of the pit level for a player on (x, z)
constexpr core::Length Centre{11 * 1024};

// A room of 10 x 10 sectors with the player on sector (3, 5) facing +x, and the doppelganger; sector (8, 5) is a pit
// 1024 deep whose heavy trigger plays the main theme, (8, 6) one 768 deep. With the centre the player on (2, 5) or
// (2, 4) puts the doppelganger over them. An armed player's doppelganger has its fifteen bones.
LevelBuilder pitLevel(bool armed = false)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  (void)b.addBox(room, 1, 1, 10, 10);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  auto& hall = b.room(room);
  hall.setHeights(8, 5, 1024, -2048);
  hall.sector(8, 5).floorData.trigger(TriggerType::Heavy, triggerSetup(),
    {command(Opcode::PlayTrack, static_cast<uint16_t>(QX1TrackId::MainTheme))});
  hall.setHeights(8, 6, 768, -2048);
  if(armed)
    addArmedPlayerModel(b);
  else
    addPlayerModel(b);
  addEnemyModels(b, QX1ItemId::Doppelganger, armed ? ArmedPlayerBones : 1);
  b.addItem(0, room, 3, 5, 0x4000);
  b.addItem(typeOf(QX1ItemId::Doppelganger), room, 6, 6, 0, ActiveFromStart);
  return b;
}

core::GenericVec<core::Length> sectorCentre(int x, int y, int z)
{
  return {core::Length{x * 1024 + 512}, core::Length{y}, core::Length{z * 1024 + 512}};
}

using DoppelgangerTest = EnemyTest;

// The player stands on the sector, on the ground or in the air.
void placePlayer(engine::world::World& w, int x, int z, bool inTheAir = false)
{
  auto& vesk = *w.findVesk();
  vesk.m_state.location.position = sectorCentre(x, 0, z);
  vesk.m_state.falling = inTheAir;
  vesk.m_state.fallspeed = core::Speed{0};
}

TEST_F(DoppelgangerTest, ItFallsIntoAPitASectorDeeperOnceThePlayerIsOnTheGroundRunningTheTriggersItPasses)
{
  auto& w = build(pitLevel());
  const auto doppelganger = objectOf<Doppelganger>(w, 1);
  doppelganger->setCenter(Centre, Centre);
  ScriptedRandom random{true};
  const auto triggers = [this] { return standIn->soundtracks.timesAsked(QX1TrackId::MainTheme); };

  // over a pit three quarters of a sector deep: it mirrors on
  placePlayer(w, 2, 4);
  w.gameTick(false);
  EXPECT_FALSE(doppelganger->isKilled());
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(8, 0, 6));

  // over the deep pit while the player is in the air: still mirroring
  placePlayer(w, 2, 5, true);
  w.gameTick(false);
  EXPECT_FALSE(doppelganger->isKilled());
  EXPECT_EQ(doppelganger->m_state.location.position.x, sectorCentre(8, 0, 5).x);
  EXPECT_EQ(doppelganger->m_state.location.position.z, sectorCentre(8, 0, 5).z);
  EXPECT_EQ(triggers(), 0u);

  // the player on the ground: it falls from 50 below the player's height, its trigger run as it passes
  placePlayer(w, 2, 5);
  w.gameTick(false);
  ASSERT_TRUE(doppelganger->isKilled());
  EXPECT_EQ(doppelganger->m_state.currentAnimState, core::AnimStateId{static_cast<uint16_t>(VeskStateId::FreeFall)});
  EXPECT_TRUE(doppelganger->m_state.falling);
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(8, 50 + 6, 5));
  EXPECT_EQ(triggers(), 1u);

  // the mirroring has stopped; a trigger run every tick of the fall and another on landing
  placePlayer(w, 3, 5);
  int ticks = 0;
  while(doppelganger->m_state.falling && ticks < 100)
  {
    const auto before = triggers();
    w.gameTick(false);
    ++ticks;
    EXPECT_EQ(triggers() - before, doppelganger->m_state.falling ? 1u : 2u) << "tick " << ticks;
    EXPECT_EQ(doppelganger->m_state.location.position.x, sectorCentre(8, 0, 5).x);
    EXPECT_EQ(doppelganger->m_state.location.position.z, sectorCentre(8, 0, 5).z);
  }
  // 50 + 6 + 12 + ... + 6n reaches 1024 in the eighteenth tick of the fall
  EXPECT_EQ(ticks, 17);
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(8, 1024, 5));
  EXPECT_EQ(doppelganger->m_state.fallspeed, core::Speed{0});
  const auto death = core::AnimStateId{static_cast<uint16_t>(VeskStateId::Death)};
  EXPECT_EQ(doppelganger->m_state.goalAnimState, death);
  EXPECT_EQ(doppelganger->m_state.requiredAnimState, death);

  // and it stays there
  for(int t = 0; t < 5; ++t)
    w.gameTick(false);
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(8, 1024, 5));
  EXPECT_TRUE(doppelganger->isKilled());
}

TEST_F(DoppelgangerTest, ASavedDoppelgangerMirrorsAndFallsOnAsBeforeWithItsCentre)
{
  const auto level = pitLevel();
  const auto prepare = [](engine::world::World& w)
  {
    objectOf<Doppelganger>(w, 1)->setCenter(Centre, Centre);
  };
  // the player walks onto the sector that puts it over the pit at tick 6 and is hit through it at tick 2
  const Step step = [](engine::world::World& w, int t)
  {
    placePlayer(w, t < 6 ? 3 : 2, 5);
    if(t == 2)
      objectOf<Doppelganger>(w, 1)->m_state.health -= core::Health{7};
  };
  const Trace trace = [](const engine::world::World& w)
  {
    const auto d = objectOf<Doppelganger>(w, 1);
    const auto& p = d->m_state.location.position;
    std::ostringstream os;
    os << "at " << p.x.get() << "," << p.y.get() << "," << p.z.get() << " yaw " << d->m_state.rotation.y.get()
       << " state " << d->m_state.currentAnimState.get() << " goal " << d->m_state.goalAnimState.get() << " required "
       << d->m_state.requiredAnimState.get() << " falling " << d->m_state.falling << " fall speed "
       << d->m_state.fallspeed.get() << " killed " << d->isKilled() << " centre " << d->getCenterX().get() << ","
       << d->getCenterZ().get() << " health " << d->m_state.health.get() << " frame "
       << d->getSkeleton()->getFrame().get() << " player health " << w.findVesk()->m_state.health.get();
    return os.str();
  };
  for(const int saveTick : {1, 4, 9, 30})
    expectLoadedRunContinuesAlike(level, prepare, saveTick, 40, step, trace);
}

TEST_F(DoppelgangerTest, ASavegameWithoutTheCentreLoadsTheDefaultOneWithoutKilledFailsToLoad)
{
  const auto level = pitLevel();
  auto& original = build(level);
  objectOf<Doppelganger>(original, 1)->setCenter(Centre, Centre);
  original.save(std::optional<std::size_t>{1});
  const auto path = standIn->getUserData() / "saves" / "test" / "save_1.yaml";
  const auto text = readText(path);
  const auto without = [&text](const char* key)
  {
    const std::regex line{std::string{"\n *"} + key + ":[^\n]*"};
    EXPECT_TRUE(std::regex_search(text, line)) << key;
    return std::regex_replace(text, line, "");
  };

  writeText(path, without("centerX"));
  {
    auto& w = build(load(level), true);
    w.load(std::optional<std::size_t>{1});
    EXPECT_EQ(objectOf<Doppelganger>(w, 1)->getCenterX(), Doppelganger::DefaultCenterX);
    EXPECT_EQ(objectOf<Doppelganger>(w, 1)->getCenterZ(), Centre);
  }
  writeText(path, without("killed"));
  {
    auto& w = build(load(level), true);
    EXPECT_ANY_THROW(w.load(std::optional<std::size_t>{1}));
  }
}

// The player draws the pistols and fires at its mirror image: every hit comes back tenfold, and the doppelganger
// stays at full health until the player leads it over the pit.
TEST_F(DoppelgangerTest, ShootingTheMirrorImageHurtsThePlayerTenfoldUntilItFallsIntoThePit)
{
  std::srand(11);
  auto& w = build(pitLevel(true));
  const auto doppelganger = objectOf<Doppelganger>(w, 1);
  doppelganger->setCenter(Centre, Centre);
  auto& vesk = veskOf(w);
  armWithPistols(*player, w);
  const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
  const auto damage = engine::Weapon::get(engine::WeaponType::Pistols).damage.get();

  uint64_t returned = 0;
  for(int t = 0; t < 90; ++t)
  {
    const auto hitsBefore = ammo.hits;
    const auto healthBefore = vesk.m_state.health.get();
    standIn->input.apply(InputTick{{t == 0 ? hid::Action::Holster : hid::Action::Action}, {}});
    w.gameTick(false);
    // the hits of the previous tick come back in this one, before the player's own update
    EXPECT_EQ(healthBefore - vesk.m_state.health.get(), static_cast<int32_t>(returned) * damage * 10) << "tick " << t;
    returned = ammo.hits - hitsBefore;
    EXPECT_GE(doppelganger->m_state.health, Doppelganger::FullHealth - core::Health{2 * damage});
    EXPECT_FALSE(doppelganger->isKilled());
  }
  EXPECT_GT(ammo.hits, 0u);
  EXPECT_GT(vesk.m_state.health.get(), 0);
  EXPECT_EQ(player->kills, 0u);

  // the player steps back, the image over the pit, and it falls to its death there
  standIn->input.apply(InputTick{});
  placePlayer(w, 2, 5);
  for(int t = 0; t < 30 && (!doppelganger->isKilled() || doppelganger->m_state.falling); ++t)
  {
    standIn->input.apply(InputTick{});
    w.gameTick(false);
  }
  EXPECT_TRUE(doppelganger->isKilled());
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(8, 1024, 5));
  EXPECT_EQ(doppelganger->m_state.goalAnimState, core::AnimStateId{static_cast<uint16_t>(VeskStateId::Death)});
}

// A game flow whose object information for the doppelganger places its mirror through the script binding.
constexpr const char* MirrorGameflow = R"(
import qe.engine as e
from qe.core import Length

class Mirror(e.ObjectInfo):
    def customize(self, obj):
        obj.set_center(Length(9216), Length(7168))

# the game flow keeps the engine side of an object info; the script keeps the object whose customize it calls
mirror = Mirror()
gameflow = e.Gameflow(object_infos={e.QX1ItemId.Vesk: e.ObjectInfo(), e.QX1ItemId.Doppelganger: mirror},
                      tracks={}, level_sequence=[],
                      title_menu=None, title_menu_backdrop="", vesk_home=[], early_boot=[], cheats={}, asset_root="")
)";

TEST_F(DoppelgangerTest, TheGameflowScriptSetsTheMirrorCentreOfTheLevelsDoppelganger)
{
  const auto folder = testsupport::freshTempDir("qe-mirror-gameflow");
  writeText(folder / "__init__.py", MirrorGameflow);
  const engine::script::ScriptEngine script{folder};
  standIn->script = &script;

  auto& w = build(pitLevel());
  const auto doppelganger = objectOf<Doppelganger>(w, 1);
  EXPECT_EQ(doppelganger->getCenterX(), 9216_len);
  EXPECT_EQ(doppelganger->getCenterZ(), 7168_len);
  ScriptedRandom random{true};
  placePlayer(w, 3, 4);
  w.gameTick(false);
  // (9216 - 3584, 0, 7168 - 4608)
  EXPECT_EQ(doppelganger->m_state.location.position, sectorCentre(5, 0, 2));
  // the objects go before the interpreter
  world.reset();
  standIn->script = nullptr;
}
} // namespace
} // namespace worldtest
