/*
 * Plays a cutscene item. The cutscene level is loaded into a world that lives only for the run,
 * the cinematic camera is placed and turned, rooms are optionally swapped and actors optionally
 * given pistol meshes, and runCutscene's result becomes the item's result.
 * giveCutsceneActorsPistols copies mesh parts from the pistol-animation model into each matching
 * actor's skeleton and then rebuilds that skeleton's mesh.
 */
#include "cutscene.h"

#include "audio/soundengine.h"
#include "core/logging.h"
#include "engine/cameracontroller.h"
#include "engine/engine.h"
#include "engine/items_qx1.h"
#include "engine/loop/frameloops.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/skeletalmodeltype.h"
#include "filelookup.h"
#include "level.h"
#include "loader/file/level/level.h"

namespace engine::script
{
void giveCutsceneActorsPistols(world::World& world)
{
  const auto* pistols = world.findAnimatedModelForType(core::TypeId{QX1ItemId::VeskPistolsAnim});
  gsl_Expects(pistols != nullptr);
  for(const auto& [id, object] : world.getObjectManager().getObjects())
  {
    // Only objects of the first cutscene-actor type are changed; all others are skipped.
    if(object->m_state.type.get() != static_cast<uint16_t>(QX1ItemId::CutsceneActor1))
      continue;
    auto* actor = dynamic_cast<objects::ModelObject*>(object.get().get());
    gsl_Expects(actor != nullptr);
    auto& skeleton = *actor->getSkeleton();
    // The same indices are used on both sides: actor part 1 takes the pistol model's bone 1 mesh,
    // and part 4 takes bone 4's. pistols->bones.at throws std::out_of_range if the model has too
    // few bones.
    for(const std::size_t part : {1u, 4u})
      skeleton.getMeshPart(part).mesh = pistols->bones.at(part).mesh;
    // rebuildMesh runs once per actor, after both parts have been replaced.
    skeleton.rebuildMesh();
  }
}

Cutscene::Cutscene(std::string name, QX1TrackId track, bool flipRooms, bool weaponSwap, const core::Angle& cameraRot,
  const std::optional<core::Length>& cameraPosX, const std::optional<core::Length>& cameraPosZ,
  loader::file::level::Game game)
    : m_name{std::move(name)}, m_track{track}, m_flipRooms{flipRooms}, m_weaponSwap{weaponSwap}, m_cameraRot{cameraRot},
      m_cameraPosX{cameraPosX}, m_cameraPosZ{cameraPosZ}, m_game{game}
{
}

LevelLoopResultWithIndex Cutscene::run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
  const std::shared_ptr<Player>& levelStartPlayer)
{
  BOOST_LOG_TRIVIAL(info) << "Playing the cutscene " << m_name;
  // The sound engine is reset before the level loads, dropping every slot stream and voice left
  // from before.
  engine->getSoundEngine()->reset();
  auto level = loadLevel(*engine, m_name, m_name, m_game);
  world::World world{*engine, std::move(level), std::string{}, m_track, false, {}, player, levelStartPlayer, false,
    nullptr, std::filesystem::path{}};

  auto& camera = world.getCameraController();
  // Only the given coordinates override the eye position, and y always stays the camera's own. For
  // example, with only cameraPosX set, both y and z stay as the camera had them.
  auto position = camera.getEye().position;
  if(m_cameraPosX.has_value())
    position.x = *m_cameraPosX;
  if(m_cameraPosZ.has_value())
    position.z = *m_cameraPosZ;
  // Only the middle component carries m_cameraRot; the other two stay zero.
  const core::QXRotation rotation{core::Angle{0}, m_cameraRot, core::Angle{0}};
  camera.startCinematic(position, rotation);
  camera.setCinematicBaseRotation(rotation);
  camera.setEyePosition(position);

  // Rooms are swapped before the actors are armed, and both happen before runCutscene starts.
  if(m_flipRooms)
    world.swapAllRooms();
  if(m_weaponSwap)
    giveCutsceneActorsPistols(world);

  return runCutscene(*engine, world);
}

// A cutscene never matches any level path.
bool Cutscene::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> Cutscene::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return missingUnlessFound(assetDir, m_name);
}
} // namespace engine::script
