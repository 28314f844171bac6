// The particles that hurt the player character, in a kit level: ground and attached flames, lava drops, mesh
// shrapnel and the mutants' bullets and grenades.
#include "engine/flameparticles.h"
#include "engine/meshshrapnel.h"
#include "engine/mutantammo.h"
#include "engine/spriteparticles.h"
#include "particletesting.h"
#include "render/scene/sprite.h"

#include <algorithm>

namespace particletest
{
namespace
{
using DamagingParticles = ParticleTest;

// the ids of the sounds played on the emitter
std::vector<QX1SoundEffect> soundsOn(const std::vector<StandInWorld::Sound>& sounds, const audio::Emitter* emitter)
{
  std::vector<QX1SoundEffect> ids;
  for(const auto& sound : sounds)
  {
    if(sound.emitter == emitter)
      ids.emplace_back(sound.id);
  }
  return ids;
}

std::size_t flamesOnBone0(const engine::ParticleCollection& particles)
{
  return static_cast<std::size_t>(std::count_if(particles.begin(),
    particles.end(),
    [](const engine::ParticlePtr& p) { return p->type == QX1ItemId::Flame && p->counter == -1; }));
}

// A ground flame 250 away horizontally is close enough to ignite; the last block of this test
// shows that 300 is not.
TEST_F(DamagingParticles, GroundFlameHurtsIgnitesOnceAndCoolsDown)
{
  const auto flame = gsl_lite::make_shared<engine::FlameParticle>(world->at(0, vec(2560, 0, 2560)), *world);
  world->particles.emplace_back(flame);
  world->placeVesk(vec(2560 + 250, 0, 2560));

  // One update does three things: it hurts for 3, starts the ground flame's cooldown of 100 ticks,
  // and adds one flame on the player. The Burning sound plays on the ground flame itself.
  world->particles.update(*world);
  EXPECT_EQ(world->hits, std::vector<int>{3});
  EXPECT_EQ(flame->counter, 100);
  ASSERT_EQ(flamesOnBone0(world->particles), 1u);
  // The first get() takes the shared pointer out of gsl_lite's not_null, and the second takes the
  // raw pointer, which soundsOn compares with each sound's emitter.
  EXPECT_EQ(soundsOn(world->played, flame.get().get()), std::vector<QX1SoundEffect>{QX1SoundEffect::Burning});

  // the cooldown: the ground flame neither hurts nor ignites; the flame on the player burns for 3 a tick
  world->hits.clear();
  // The cooldown counter drops by one each tick, from 100 to 0. Every one of those ticks, the
  // flame on the player adds a hit of 3.
  for(int i = 0; i < 100; ++i)
    world->particles.update(*world);
  EXPECT_EQ(flame->counter, 0);
  EXPECT_EQ(world->hits, std::vector<int>(100, 3));
  EXPECT_EQ(flamesOnBone0(world->particles), 1u);

  // a second ground flame while the player burns hurts and cools down, and adds no flame
  const auto second = gsl_lite::make_shared<engine::FlameParticle>(world->at(0, vec(2560, 0, 2560 + 100)), *world);
  world->particles.emplace_back(second);
  world->hits.clear();
  // This tick the collection holds the first ground flame, which has now cooled down, the second
  // ground flame and the attached flame. Each hurts for 3, giving a total of 9.
  world->particles.update(*world);
  EXPECT_EQ(second->counter, 100);
  // The player already burns, so the second ground flame starts its cooldown without adding
  // another flame on bone 0.
  EXPECT_EQ(flamesOnBone0(world->particles), 1u);
  EXPECT_EQ(world->totalDamage(), 3 + 3 + 3);

  // near but 300 or more away horizontally: hurt without ignition
  engine::FlameParticle far{world->at(0, vec(2560, 0, 2560)), *world};
  world->placeVesk(vec(2560 + 300, 0, 2560));
  world->hits.clear();
  EXPECT_TRUE(far.update(*world));
  EXPECT_EQ(world->hits, std::vector<int>{3});
  // Hurting alone leaves the counter at 0; only an ignition set it to 100 above.
  EXPECT_EQ(far.counter, 0);
}

TEST_F(DamagingParticles, AttachedFlamesBurnUntilWaterPutsThemOut)
{
  world->placeVesk(vec(2560, -200, 2560));
  // Each flame's constructor takes two draws in turn: a bone bounded by 15, which is given the
  // value i here, and a sprite offset bounded by 2, which is given 0.
  testsupport::testworld::ScriptedRandom random;
  // ten random bones; none starts on a later sprite
  for(int i = 0; i < 10; ++i)
    random.queueBounded(int16_t{15}, static_cast<int16_t>(i)).queueBounded(std::size_t{2}, std::size_t{0});
  std::vector<std::shared_ptr<engine::FlameParticle>> flames;
  for(int i = 0; i < 10; ++i)
  {
    flames.emplace_back(std::make_shared<engine::FlameParticle>(world->at(0, vec(2560, -200, 2560)), *world, true));
    // The counter of an attached flame stores its bone as -1 - bone, so bone 0 gives -1 and bone 9
    // gives -10.
    EXPECT_EQ(flames.back()->counter, -1 - i);
  }
  for(const auto& flame : flames)
    EXPECT_TRUE(flame->update(*world));
  // Ten flames at 3 each make 30.
  EXPECT_EQ(world->totalDamage(), 30);
  // bone 0's flame is 100 above the bone
  EXPECT_EQ(flames[0]->location.position, vec(2560, -300, 2560));
  // Bone 1's flame sits at the player's position (2560, -200, 2560), with no lift.
  EXPECT_EQ(flames[1]->location.position, vec(2560, -200, 2560));

  // the player in the water room
  world->placeVesk(vec(2560, -200, WaterZ + 4096));
  world->hits.clear();
  world->played.clear();
  // In water the flame ends on its update. Its counter goes to 0, it deals no hit, plays no sound,
  // and stops its own Burning sound.
  EXPECT_FALSE(flames[3]->update(*world));
  EXPECT_EQ(flames[3]->counter, 0);
  EXPECT_TRUE(world->hits.empty());
  EXPECT_TRUE(world->played.empty());
  ASSERT_EQ(world->stopped.size(), 1u);
  EXPECT_EQ(world->stopped[0].id, QX1SoundEffect::Burning);
  EXPECT_EQ(world->stopped[0].emitter, flames[3].get());

  // a bone past the player's spheres
  engine::FlameParticle stray{world->at(0, vec(2560, -200, 2560)), *world};
  // A counter of -16 names bone 15, one past the 0 to 14 that the bounded draw of 15 gives, so
  // update throws instead of reading a missing sphere.
  stray.counter = -16;
  EXPECT_THROW(static_cast<void>(stray.update(*world)), std::out_of_range);
}

TEST_F(DamagingParticles, FlameWithoutSpritesEndsAtOnce)
{
  // Per the test's name, this level has no sprites. The flame then ends on its first update
  // without hurting.
  load(true);
  engine::FlameParticle flame{world->at(0, vec(2560, 0, 2560)), *world};
  EXPECT_FALSE(flame.update(*world));
  EXPECT_TRUE(world->hits.empty());
}

TEST_F(DamagingParticles, LavaRisesFallsAndEndsOnFloorOrPlayer)
{
  // The constructor draws in this order: heading, horizontal speed bounded by 32, then upward
  // speed bounded by 165.
  testsupport::testworld::ScriptedRandom random;
  // heading, speed 0, upward speed 164
  random.queue({0}).queueBounded(core::Length{32}, core::Length{0}).queueBounded(core::Length{165}, core::Length{164});
  engine::LavaParticle drop{world->at(0, vec(2560, 0, 2560)), *world};
  // Upward is negative y, so an upward draw of 164 becomes a fall speed of -164.
  EXPECT_EQ(drop.fallSpeed, core::Length{-164});
  world->placeVesk(vec(6000, 0, 6000));
  int rising = 0;
  int updates = 0;
  bool alive = true;
  // The cap of 200 updates keeps a drop that never lands from hanging the test.
  while(alive && updates < 200)
  {
    alive = drop.update(*world);
    ++updates;
    if(alive && drop.fallSpeed < core::Length{0})
      ++rising;
  }
  // The fall speed grows by 6 each update and stays negative while -164 + 6k < 0, which holds for
  // k = 1 to 27 (at k = 27 it is -2; at k = 28 it is +4).
  EXPECT_EQ(rising, 27);
  EXPECT_FALSE(alive);
  // -164k + 3k(k + 1) reaches the floor at 0 first for k = 54
  EXPECT_EQ(updates, 54);
  EXPECT_TRUE(world->hits.empty());

  random.queue({0}).queueBounded(core::Length{32}, core::Length{0}).queueBounded(core::Length{165}, core::Length{100});
  // This drop starts at the player's position, so its first update ends it with a hit of 10
  // instead of a flight.
  engine::LavaParticle hot{world->at(0, vec(2560, -500, 2560)), *world};
  world->placeVesk(vec(2560, -500, 2560));
  EXPECT_FALSE(hot.update(*world));
  EXPECT_EQ(world->hits, std::vector<int>{10});
}

// A piece of the sprite mesh of the level, as shatterModel would hand one over.
gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> pieceMesh(const engine::world::WorldGeometry& geometry)
{
  // The level geometry needs at least one sprite, because the mesh of the first one is handed out.
  return gsl_lite::make_not_null(geometry.getSprites().front().yBoundMesh);
}

TEST_F(DamagingParticles, ShrapnelBouncesOffTheCeilingAndExplodesOnThePlayer)
{
  testsupport::testworld::ScriptedRandom random;
  // heading 0, speed rand15(256) = 200 -> 100, upward rand15(-256) = -40 -> -20
  random.queue({16384}).queueBounded(core::Length{256}, core::Length{200}).queueBounded(
    core::Length{-256}, core::Length{-40});
  // under the low ceiling of -1024 over sector (5, 5)
  engine::MeshShrapnelParticle piece{
    world->at(0, vec(5 * 1024 + 512, -1020, 5 * 1024 + 100)), *world, pieceMesh(*geometry), false, 20};
  EXPECT_EQ(piece.speed, core::Length{100});
  EXPECT_EQ(piece.fallSpeed, core::Length{-20});
  world->placeVesk(vec(0, 0, 0));
  // The rise would pass the ceiling, so y is held at -1024 and the fall speed turns positive (14).
  // The heading along +z carries the piece its speed of 100, from z offset 100 to 200.
  EXPECT_TRUE(piece.update(*world));
  EXPECT_EQ(piece.location.position.y, core::Length{-1024});
  EXPECT_EQ(piece.fallSpeed, core::Length{14});
  EXPECT_EQ(piece.location.position.z, core::Length{5 * 1024 + 200});

  // into the player, 33 away after its move of (0, 20, 100) (radius 2 x 20)
  world->placeVesk(piece.location.position + vec(0, 53, 100));
  // The fall speed of 14 grows by 6 to the 20 of this move. The piece then explodes: update
  // returns false, the player takes the 20 passed at construction, one hit flag is set, the player
  // stumbles at the piece, and a single Explosion particle with the ShrapnelExplosion sound takes
  // its place.
  EXPECT_FALSE(piece.update(*world));
  EXPECT_EQ(world->hits, std::vector<int>{20});
  EXPECT_EQ(world->hitFlags, 1);
  ASSERT_EQ(world->stumbles.size(), 1u);
  EXPECT_EQ(world->stumbles[0], piece.location.position);
  ASSERT_EQ(world->particles.size(), 1u);
  const auto& explosion = *world->particles.begin();
  EXPECT_EQ(explosion->type, QX1ItemId::Explosion);
  EXPECT_EQ(explosion->location.position, piece.location.position);
  EXPECT_EQ(soundsOn(world->played, explosion.get().get()),
    std::vector<QX1SoundEffect>{QX1SoundEffect::ShrapnelExplosion});
}

TEST_F(DamagingParticles, HarmlessShrapnelVanishesAndTorsoBossPiecesFlyFaster)
{
  testsupport::testworld::ScriptedRandom random;
  random.queue({16384}).queueBounded(core::Length{256}, core::Length{0}).queueBounded(
    core::Length{-256}, core::Length{0});
  // With zero speed and 3 above the floor at 0, the piece lands on its first update and ends far
  // from the player.
  engine::MeshShrapnelParticle landing{world->at(0, vec(2560, -3, 2560)), *world, pieceMesh(*geometry), false, 0};
  world->placeVesk(vec(6000, 0, 6000));
  EXPECT_FALSE(landing.update(*world));

  random.queue({16384}).queueBounded(core::Length{256}, core::Length{0}).queueBounded(
    core::Length{-256}, core::Length{0});
  // The player is 6 below with a radius of 50, so the piece ends on touching them. A damage of 0
  // still sets the hit flag.
  engine::MeshShrapnelParticle touching{world->at(0, vec(2560, -500, 2560)), *world, pieceMesh(*geometry), false, 0};
  world->placeVesk(vec(2560, -494, 2560));
  world->veskRadius = core::Length{50};
  EXPECT_FALSE(touching.update(*world));
  EXPECT_EQ(world->hitFlags, 1);

  random.queue({0}).queueBounded(core::Length{256}, core::Length{255}).queueBounded(
    core::Length{-256}, core::Length{-255});
  // Ordinary pieces halve their draws (200 to 100, -40 to -20), but a torso boss piece keeps 255
  // and -255. Building it adds no particle and deals no hit.
  engine::MeshShrapnelParticle boss{world->at(0, vec(2560, -500, 2560)), *world, pieceMesh(*geometry), true, 100};
  EXPECT_EQ(boss.speed, core::Length{255});
  EXPECT_EQ(boss.fallSpeed, core::Length{-255});
  EXPECT_EQ(boss.rotation.y, core::Angle{-16384 * 0x20000});
  EXPECT_TRUE(world->particles.empty());
  EXPECT_TRUE(world->hits.empty());
}

TEST_F(DamagingParticles, BulletAimsAtThePlayerAndHitsOrRicochets)
{
  testsupport::testworld::ScriptedRandom random;
  // With an empty box, the aim point is the player's position itself, level with the gun at -600.
  world->veskBox = {};
  world->placeVesk(vec(2560, -600, 2560 + 2000));
  world->veskSpeed = core::Length{30};
  world->veskHeading = core::Angle{0x4000 << 16};
  // no aiming error
  random.queue({16384, 16384});
  // The angle passed in is replaced by the aim at the player, so the rotation comes out 0, not
  // 12345.
  const auto bullet = engine::createMutantBullet(*world, world->at(0, vec(2560, -600, 2560)), core::Length{0},
    core::Angle{12345});
  // straight ahead along +z
  EXPECT_EQ(bullet->rotation.x, core::Angle{0});
  EXPECT_EQ(bullet->rotation.y, core::Angle{0});
  EXPECT_EQ(bullet->speed, core::Length{250});
  EXPECT_EQ(bullet->shade, std::optional<int16_t>{3584});
  EXPECT_EQ(bullet->getParent(), world->rooms[0].node);

  int flown = 0;
  while(bullet->update(*world))
    ++flown;
  // 250 a tick: within 200 of the player after 7 ticks, at 1750 + 250
  EXPECT_EQ(flown, 7);
  EXPECT_EQ(world->hits, std::vector<int>{30});
  ASSERT_EQ(world->particles.size(), 1u);
  const auto& blood = *world->particles.begin();
  EXPECT_EQ(blood->type, QX1ItemId::Blood);
  // The blood takes the player's speed and heading, so it moves along with the player.
  EXPECT_EQ(blood->speed, core::Length{30});
  EXPECT_EQ(blood->rotation.y, world->veskHeading);
  EXPECT_EQ(soundsOn(world->played, blood.get().get()),
    std::vector<QX1SoundEffect>{QX1SoundEffect::BulletHitsVesk});

  // aimed away from the player into the wall
  world->particles = engine::ParticleCollection{};
  world->hits.clear();
  // The player is now behind the gun, while the angle 0 given below sends the bullet along +z,
  // away from them and into the wall.
  world->placeVesk(vec(2560, -600, 2560 - 5000));
  random.queue({16384, 16384});
  engine::MutantBulletParticle stray{world->at(0, vec(2560, -600, 2560)), *world, core::Angle{0}};
  random.queue({0});
  while(stray.update(*world))
  {
  }
  EXPECT_TRUE(world->hits.empty());
  ASSERT_EQ(world->particles.size(), 1u);
  const auto& ricochet = *world->particles.begin();
  EXPECT_EQ(ricochet->type, QX1ItemId::Ricochet);
  // The ricochet lives for 6 ticks, and it is made instead of blood, with no hit.
  EXPECT_EQ(ricochet->counter, 6);
  EXPECT_EQ(soundsOn(world->played, ricochet.get().get()), std::vector<QX1SoundEffect>{QX1SoundEffect::Ricochet});
}

TEST_F(DamagingParticles, AimingErrorStaysWithinAFewTenthsOfADegree)
{
  testsupport::testworld::ScriptedRandom random;
  world->placeVesk(vec(2560, 0, 2560 + 2000));
  // three quarters up the box of -800..0 is 600 above the player's feet: level with the grenade
  for(const auto& [pitchDraw, headingDraw] : {std::pair{0, 32767}, std::pair{32767, 0}})
  {
    // Pitch is drawn first, then heading. The draws 0 and 32767 are the two extremes: (0 - 16384)
    // * 512 = -8388608 and 16383 * 512 = 8388096, both within 8400000.
    random.queue({pitchDraw, headingDraw});
    engine::MutantGrenadeParticle grenade{world->at(0, vec(2560, -600, 2560)), *world, core::Angle{0}};
    EXPECT_EQ(grenade.speed, core::Length{220});
    EXPECT_EQ(grenade.rotation.x.get(), (pitchDraw - 16384) * 512);
    EXPECT_EQ(grenade.rotation.y.get(), (headingDraw - 16384) * 512);
    // 0.7 degrees
    EXPECT_LT(std::abs(grenade.rotation.x.get()), 8400000);
  }
}

TEST_F(DamagingParticles, GrenadeHitsDirectlyOrWithBlastFallingOffOverOneSector)
{
  testsupport::testworld::ScriptedRandom random;
  // With an empty box the grenade aims straight at the player's position, 1000 ahead along +z.
  world->veskBox = {};
  world->placeVesk(vec(2560, -600, 2560 + 1000));
  // The explosion takes this heading, as the check of its rotation below shows.
  world->veskHeading = core::Angle{0x2000 << 16};
  random.queue({16384, 16384});
  engine::MutantGrenadeParticle direct{world->at(0, vec(2560, -600, 2560)), *world, core::Angle{0}};
  while(direct.update(*world))
  {
  }
  EXPECT_EQ(world->hits, std::vector<int>{100});
  ASSERT_EQ(world->particles.size(), 1u);
  const auto& explosion = *world->particles.begin();
  EXPECT_EQ(explosion->rotation.y, world->veskHeading);
  EXPECT_EQ(world->veskSounds, std::vector<QX1SoundEffect>{QX1SoundEffect::VeskHurt});
  ASSERT_EQ(world->stumbles.size(), 1u);
  EXPECT_EQ(world->stumbles[0], explosion->location.position);
  EXPECT_EQ(soundsOn(world->played, explosion.get().get()),
    std::vector<QX1SoundEffect>{QX1SoundEffect::ShrapnelExplosion});

  // a dead player neither cries out nor stumbles
  world->veskHealth = core::Health{50};
  world->veskSounds.clear();
  world->stumbles.clear();
  random.queue({16384, 16384});
  engine::MutantGrenadeParticle fatal{world->at(0, vec(2560, -600, 2560)), *world, core::Angle{0}};
  while(fatal.update(*world))
  {
  }
  EXPECT_TRUE(world->veskSounds.empty());
  EXPECT_TRUE(world->stumbles.empty());

  // into the floor 512 and 1024 away from the player: 75 and nothing
  for(const auto& [distance, damage] : {std::pair{512, 75}, std::pair{1024, 0}})
  {
    SCOPED_TRACE(distance);
    world->hits.clear();
    // aimed straight down into the floor at 0: 221 a tick by the game's rounding
    world->placeVesk(vec(2560, 10000, 2560));
    random.queue({16384, 16384});
    engine::MutantGrenadeParticle blast{world->at(0, vec(2560, -100, 2560)), *world, core::Angle{0}};
    // The player stands level with the grenade's end point, shifted only horizontally. That makes
    // the distance the whole of the blast's falloff.
    world->placeVesk(vec(2560 + distance, 121, 2560));
    while(blast.update(*world))
    {
    }
    // -100 plus one move of 221 gives 121, so the grenade ends after a single move.
    EXPECT_EQ(blast.location.position, vec(2560, 121, 2560));
    EXPECT_EQ(world->totalDamage(), damage);
  }
}
} // namespace
} // namespace particletest
