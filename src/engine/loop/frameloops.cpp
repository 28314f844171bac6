/*
 * Runs the frame loops of a level, a cutscene, the title screen and the statistics screen. Every
 * pass checks preFrame, updates the sound engine and the frame timer, runs input and logic only on
 * a timer tick, draws one frame and checks whether the window closes. runLevel prepares the ghost
 * folder and a co-op client and then runs runLevelWithGhosts, which drives a LevelLoop.
 * LevelGhostSaveScreen lends the engine's presenter, timer and input to the ghost manager's keep
 * question, and draws the question over the level's picture.
 */
#include "frameloops.h"

#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "engine/audioengine.h"
#include "engine/cameracontroller.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/ghostmanager.h"
#include "engine/remoteghosts.h"
#include "engine/inventory.h"
#include "engine/objects/object.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/weapontype.h"
#include "engine/world.h"
#include "hid/inputhandler.h"
#include "levelloop.h"
#include "loopmenuworld.h"
#include "menu/worldfont.h"
#include "menu/levelstats.h"
#include "menu/menudisplay.h"
#include "network/wispencoopclient.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/rendercontext.h"
#include "ui/qxfont.h"
#include "ui/ui.h"
#include "ui/widgets/messagebox.h"
#include "util/helpers.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/sampler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace engine
{
namespace
{
// The result of every closed window, and the default of runLevel's result.
constexpr LevelLoopResultWithIndex Exit{LevelLoopResult::ExitGame, std::nullopt};

constexpr std::array AmmoWeapons{WeaponType::Pistols, WeaponType::Magnums, WeaponType::Uzis, WeaponType::Shotgun};

void fillAllAmmo(Player& player)
{
  // Called on every level tick while allAmmo is set, so each of these four weapons stays at 1000
  // shots however many are fired.
  for(const auto weapon : AmmoWeapons)
    player.getInventory().getAmmo(weapon).shots = 1000;
}

// The player character's pose for its ghost; a player object of another class gives its room and node matrix
// without bones.
void takePlayerGhostFrame(const objects::Object& vesk, ghosting::GhostFrame& frame)
{
  // Only a VeskObject has a pose with bones; any other player object falls through to its room and
  // node matrix.
  if(const auto* player = dynamic_cast<const objects::VeskObject*>(&vesk); player != nullptr)
  {
    player->getGhostFrame(frame);
    return;
  }
  // narrow fails rather than truncating when the room's physical id does not fit in 16 bits.
  frame.roomIndex = gsl_lite::narrow<std::uint16_t>(vesk.m_state.location.room->physicalId);
  if(const auto node = vesk.getNode(); node != nullptr)
    frame.modelMatrix = node->getLocalMatrix();
  // The frame is reused from tick to tick, so the bones are cleared here and a frame from a
  // VeskObject leaves no stale bones behind.
  frame.bones.clear();
}

// The keep question over the level's picture, on the engine's presenter, frame timer and input handler.
class LevelGhostSaveScreen final
  : public GhostSaveScreen
  , public ui::FontSource
{
public:
  LevelGhostSaveScreen(Engine& engine, world::World& world)
      : m_engine{engine}, m_presenter{*engine.getPresenter()}, m_world{world}
  {
  }

  void resetTimer() override
  {
    m_engine.getFrameTimer().reset();
  }
  bool shouldClose() override
  {
    return m_presenter.shouldClose();
  }
  bool preFrame() override
  {
    return m_presenter.preFrame();
  }
  // True only on a tick, and the input is read only then, so a debounced action is seen at most
  // once per tick.
  bool updateTimer() override
  {
    m_presenter.updateSoundEngine();
    auto& timer = m_engine.getFrameTimer();
    timer.update();
    if(!timer.isTick())
      return false;
    m_presenter.getInputHandler().update();
    return true;
  }
  [[nodiscard]] bool hasDebouncedAction(hid::Action action) const override
  {
    return m_presenter.getInputHandler().hasDebouncedAction(action);
  }
  void draw(const ui::widgets::MessageBox& box, bool tick) override
  {
    // The camera logic moves only on ticks; updateRenderCamera interpolates between ticks on every
    // frame.
    if(tick)
      updateCamera(m_world);
    auto& camera = m_world.getCameraController();
    camera.updateRenderCamera(m_engine.getFrameTimer().interpolationFactor());
    m_presenter.renderWorldGeometryFramebuffers(
      m_world.getRooms(), m_world.getRoomParticles(), m_world, camera, camera.traceVisiblePortals());
    auto ui = makeFrameUi(m_engine, m_world);
    const auto size = box.getSize();
    // a copy placed in the middle: the caller's box keeps its answer and focus state
    auto centred = box;
    // Example: a 640 x 480 ui and a 200 x 100 box place the copy at (220, 190).
    centred.setPosition((ui.getSize() - size) / 2);
    centred.draw(ui, *this);
    m_presenter.renderUiToBackbuffer(ui, 1.0f);
    m_presenter.swapBuffers();
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return m_presenter.getQxFont();
  }

private:
  Engine& m_engine;
  Presenter& m_presenter;
  world::World& m_world;
};

LevelLoopResultWithIndex runLevelWithGhosts(Engine& engine, world::World& world, const LevelRunOptions& options,
  SavegameAccess& savegames, GhostManager& ghosts, network::WispenCoopClient& client, bool ghostKeepable)
{
  auto& player = world.getPlayer();
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();

  LevelLoop loop{engine, world, options.hasHomeSequence};
  auto* vesk = loop.getMenuWorld().findVesk();
  // The object found by the menu world takes the player's stored health; the death check below
  // reads it back from that object.
  if(vesk != nullptr)
    vesk->setHealth(player.veskHealth);
  // the world's tick moves the camera after the player character
  const bool worldTicks = world.getPlayerObject() != nullptr;
  ghosting::GhostFrame playerFrame;
  if(!worldTicks)
    BOOST_LOG_TRIVIAL(warning) << "The level " << world.getLevelFilename()
                               << " has no player character; its world stands still";

  // Leaving the level through the ring or at its end asks whether to keep the recorded ghost; the Load key and a
  // closing window do not.
  const auto askGhostSave = [&engine, &world, &ghosts, ghostKeepable]()
  {
    // Nothing is asked when the folder cannot hold ghosts or the "Ghost" setting is off.
    if(!ghostKeepable || !engine.getEngineConfig().displaySettings.ghost)
      return;
    LevelGhostSaveScreen screen{engine, world};
    // The notice is added only when no ghost was kept and the recorder left keeping to the other
    // running copy.
    if(!ghosts.askGhostSave(screen, world) && ghosts.getRecorder().keepingLeftToTheHolder())
      engine.addNotice("The recorded ghost of " + core::quoted(world.getLevelFilename().filename()) +
                       " is not kept: another copy of the game is running and holds the folder " +
                       core::quoted(engine.getUserDataPath()) + ", where it keeps the ghosts");
  };

  engine.applySettings();
  timer.reset();

  while(true)
  {
    const auto& display = engine.getEngineConfig().displaySettings;
    ghosts.setReplayVisible(display.ghost);
    updateRemoteGhosts(world, ghosts, client);
    ghosts.setRemoteNamesVisible(display.showCoopNames);

    // A closed window ends the run before a finished level can show its statistics or ask about
    // the ghost.
    if(presenter.shouldClose())
      return Exit;

    // The statistics come first; a window closed during them returns Exit without the keep
    // question.
    if(world.levelFinished())
    {
      BOOST_LOG_TRIVIAL(info) << "Finished the level " << world.getLevelFilename().filename().string() << ": kills "
                              << player.kills << ", pickups " << player.pickups << ", secrets " << player.secrets
                              << " of " << world.getTotalSecrets();
      if(!showLevelStats(engine, world))
        return Exit;
      askGhostSave();
      return {LevelLoopResult::NextLevel, std::nullopt};
    }

    // Without a frame to draw the pass ends here, and the next pass checks the window and the
    // finished level again.
    if(!presenter.preFrame())
      continue;

    presenter.updateSoundEngine();
    timer.update();

    if(timer.isTick())
    {
      loop.startTick();
      loop.updateMenu();
      if(!loop.isMenuOpen())
      {
        // While handleDeath returns false the tick goes on; once it opens the game-over ring, the
        // rest of this tick and this pass's drawing are skipped.
        if(vesk != nullptr && vesk->getHealth() < core::Health{1} && loop.handleDeath())
          continue;

        // The inventory cannot be opened in the cinematic camera.
        if(world.getCameraController().getMode() != CameraMode::Cinematic
           && input.hasDebouncedAction(hid::Action::Menu))
        {
          // When the inventory opens, the input is read again and the timer restarted, so the time
          // taken to open it is not made up in ticks; the pass draws nothing.
          if(loop.openInventory(options.allowSave))
          {
            input.update();
            timer.reset();
            continue;
          }
        }

        // Save and Load are exclusive in one tick, and Save is checked first; the timer restart
        // keeps the time spent writing from being made up in ticks.
        if(options.allowSave && input.hasDebouncedAction(hid::Action::Save))
        {
          savegames.quickSave(world);
          timer.reset();
        }
        else if(input.hasDebouncedAction(hid::Action::Load))
        {
          // With noLoads the Load key only plays the refusal sound.
          if(engine.getGameplayRules().noLoads)
          {
            if(vesk != nullptr)
              vesk->playSoundEffect(QX1SoundEffect::VeskNo);
          }
          else if(savegames.hasSavegame(std::nullopt))
          {
            return {LevelLoopResult::LoadGame, std::nullopt};
          }
        }

        if(options.allAmmo)
          fillAllAmmo(player);
        // Counts every tick the menu is closed, also in a world that does not tick.
        player.timeSpent += core::Frame{1};
        if(worldTicks)
        {
          // The replay advances before the game tick, and the player's frame is taken after it, so
          // the recording holds the pose this tick produced.
          ghosts.replayTick(world);
          world.gameTick(options.godMode);
          takePlayerGhostFrame(world.getObjectManager().getVesk(), playerFrame);
          ghosts.recordTick(world, playerFrame, client);
        }
      }
    }

    if(loop.isMenuOpen())
    {
      // A pass in which the render settings changed reads no menu result and draws nothing.
      if(presenter.renderSettingsChanged())
        continue;
      // askGhostSave runs only when the ring itself ends the level, not for the Load key.
      if(const auto result =
           loop.getMenuResultAsGameLoopResult(engine.getGameplayRules().noLoads, savegames, askGhostSave))
        return *result;
    }

    // The save reminder is passed only where saving is allowed and the reminder is switched on.
    loop.drawFrame(false, timer.interpolationFactor(),
      options.allowSave && engine.getEngineConfig().saveReminderEnabled
        ? std::optional{engine.getSaveReminderDue()}
        : std::nullopt);
  }
}
} // namespace

LevelLoopResultWithIndex runLevel(
  Engine& engine, world::World& world, const LevelRunOptions& options, SavegameAccess& savegames)
{
  const auto ghostFolder = engine.getUserDataPath() / "ghosts" / engine.getGameflowId();
  // the folder is made only for a ghost to be recorded; one that cannot be made or written costs the recording only
  const bool ghostOn = engine.getEngineConfig().displaySettings.ghost;
  std::optional<std::string> ghostFolderProblem;
  if(ghostOn)
  {
    // The folder is checked only with "Ghost" on; with it off, ghostFolderProblem stays empty.
    ghostFolderProblem = core::findFolderWriteProblem(ghostFolder);
    if(ghostFolderProblem.has_value())
      engine.tellNotKeptOnce("ghosts", "No ghost is recorded in this run. " + *ghostFolderProblem);
  }
  std::error_code folderStatus;
  // The error_code overload reports a failure through folderStatus instead of throwing; a failure
  // counts as no folder.
  const bool ghostKeepable =
    !ghostFolderProblem.has_value() && std::filesystem::is_directory(ghostFolder, folderStatus);
  // with "Ghost" off and no folder made for it there is nothing to record into, and nothing failed
  const bool recording = ghostOn || ghostKeepable;
  const auto levelStem = world.getLevelFilename().stem().string();
  GhostManager ghosts{ghostFolder / (levelStem + ".rec"), world, recording};
  LevelLoopResultWithIndex result = Exit;
  // the client goes before the manager, which removes a recording that was not kept
  {
    // offline unless "network.yaml" switches co-op on
    network::WispenCoopClient client{engine.getGameflowId(), levelStem};
    client.start();
    // The client's block ends before ghosts, so the client is destroyed first.
    result = runLevelWithGhosts(engine, world, options, savegames, ghosts, client, ghostKeepable);
  }
  return result;
}

LevelLoopResultWithIndex runCutscene(Engine& engine, world::World& world)
{
  auto& presenter = *engine.getPresenter();
  auto& timer = engine.getFrameTimer();
  engine.applySettings();
  // The cinematic mode is set before the loop is built and before the first tick.
  world.getCameraController().setMode(CameraMode::Cinematic);

  LevelLoop loop{engine, world, false};
  timer.reset();
  if(presenter.shouldClose())
    return Exit;

  while(!world.levelFinished())
  {
    if(presenter.preFrame())
    {
      presenter.updateSoundEngine();
      timer.update();
      if(timer.isTick())
      {
        loop.startTick();
        // The cutscene ends when updateCutscene returns false or when Menu is pressed on a tick;
        // both give NextLevel.
        if(!loop.updateCutscene())
          break;
        if(presenter.getInputHandler().hasDebouncedAction(hid::Action::Menu))
          break;
      }
      loop.drawFrame(true, timer.interpolationFactor(), std::nullopt);
    }
    // Checked after every pass, also one without a frame, so a closing window gives Exit even
    // while preFrame keeps failing.
    if(presenter.shouldClose())
      return Exit;
  }
  return {LevelLoopResult::NextLevel, std::nullopt};
}

namespace
{
// The title's backdrop picture fitted into the window (it is drawn straight into the backbuffer, in the window's
// pixels): it keeps its aspect ratio, fills one dimension and is centred in the other.
std::shared_ptr<render::scene::Mesh> makeBackdropQuad(render::material::MaterialManager& materialManager,
  const gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<gl::Texture2D<gl::PremultipliedSRGBA8>>>>& texture,
  const glm::vec2& pictureSize, const glm::ivec2& viewportSize)
{
  const auto viewport = glm::vec2{viewportSize};
  // Example: a 640 x 480 picture in a 1920 x 1080 window takes scale min(2.25, 3) = 2.25, size
  // 1440 x 1080 and offset (240, 0).
  const auto scale = std::min(viewport.y / pictureSize.y, viewport.x / pictureSize.x);
  const auto size = pictureSize * scale;
  auto quad = render::scene::createScreenQuad((viewport - size) * 0.5f, size, materialManager.getBackdrop(false),
    render::scene::Translucency::Opaque, "backdrop");
  // The setter holds its own copy of the texture pointer, so the texture lives as long as the
  // quad.
  quad->bind("u_input",
    [texture](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
      gl::Uniform& uniform) { uniform.set(texture); });
  return quad;
}
} // namespace

LevelLoopResultWithIndex runTitleMenu(Engine& engine, world::World& world, const std::filesystem::path& backdrop,
  bool hasHomeSequence, const SavegameAccess& savegames)
{
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();
  engine.applySettings();
  // the title music repeats while the title shows, whether or not its track loops elsewhere
  world.getAudioEngine().getSoundEngine()->loopSlotStreams();

  using Texture = gl::Texture2D<gl::PremultipliedSRGBA8>;
  // ensureFileExists stands between the path and the image load: a missing backdrop stops the
  // title screen before anything is drawn.
  gl::CImgWrapper image{util::ensureFileExists(backdrop)};
  const auto pictureSize = glm::vec2{image.width(), image.height()};
  const auto texture = gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<Texture>>>{
    std::make_shared<gl::TextureHandle<Texture>>(image.toTexture("title"), std::make_unique<gl::Sampler>("title:sampler"))};

  LoopMenuWorld menuWorld{engine, world, hasHomeSequence};
  menu::MenuDisplay display{
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, menuWorld, presenter.getRenderViewport()};

  // The backdrop fits the window: made once, and again only when the window's size changes.
  std::shared_ptr<render::scene::Mesh> quad;
  // quad starts null, so the first pass always builds it whatever the viewport.
  glm::ivec2 quadViewport{-1, -1};

  timer.reset();
  if(presenter.shouldClose())
    return Exit;

  while(true)
  {
    if(presenter.preFrame())
    {
      presenter.updateSoundEngine();
      timer.update();
      const bool tick = timer.isTick();
      // The input is read on ticks only; the menu's result is read on ticks too, after the frame
      // is shown.
      if(tick)
        input.update();

      auto ui = makeFrameUi(engine, world);
      if(const auto viewportSize = presenter.getDisplayViewport(); quad == nullptr || viewportSize != quadViewport)
      {
        quad = makeBackdropQuad(engine.getMaterialManager(), texture, pictureSize, viewportSize);
        quadViewport = viewportSize;
      }

      if(tick)
        display.update(menuWorld);
      display.renderObjectsToFramebuffer(menuWorld);
      display.draw(ui, menuWorld);
      // Captured whole: a callback of one pointer is stored without allocating.
      const struct
      {
        const std::shared_ptr<render::scene::Mesh>& quad;
        menu::MenuDisplay& display;
        LoopMenuWorld& menuWorld;
      } frame{quad, display, menuWorld};
      presenter.withBackbuffer(
        [&frame]()
        {
          const auto& [quad, display, menuWorld] = frame;
          render::scene::RenderContext context{
            render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
          quad->render(nullptr, context);
          display.renderToScreen(menuWorld);
        });

      // A pass in which the render settings changed shows no frame and reads no result.
      if(!presenter.renderSettingsChanged())
      {
        presenter.renderUiToBackbuffer(ui, 1.0f);
        presenter.swapBuffers();
        if(tick)
        {
          // Load with a quick save is taken only when the ring gives no result.
          if(const auto result = mapTitleMenuResult(display.result, display.requestedSavegameSlot,
               display.requestedLevel, input.hasDebouncedAction(hid::Action::Load), savegames))
            return *result;
        }
      }
    }
    if(presenter.shouldClose())
      return Exit;
  }
}

bool showLevelStats(Engine& engine, world::World& world)
{
  // The UI fades in over 30 ticks, one step per tick.
  static constexpr int FadeTicks = 30;
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();

  const menu::LevelStats summary{world.getTitle(), world.getTotalSecrets(), world.getPlayer()};
  const menu::DetailedLevelStats detailed{world.getTitle(), world.getPlayer()};
  const menu::WorldFont font{engine.getQxFont()};
  bool showDetailed = false;

  timer.reset();
  if(presenter.shouldClose())
    return false;

  int fade = 0;
  while(true)
  {
    if(presenter.preFrame())
    {
      presenter.updateSoundEngine();
      timer.update();
      const bool tick = timer.isTick();
      if(tick)
      {
        input.update();
        // SecondaryInteraction switches between the summary and the detailed statistics on each
        // press.
        if(input.hasDebouncedAction(hid::Action::SecondaryInteraction))
          showDetailed = !showDetailed;
      }

      auto ui = makeFrameUi(engine, world);
      // A dark box over the whole screen puts the statistics over the still drawn world.
      ui.drawBox({0, 0}, ui.getSize(), ui::rgba(0, 0, 0, 240));
      if(showDetailed)
        detailed.draw(ui, font, false);
      else
        summary.draw(ui, engine.getQxFont());
      if(tick)
        updateCamera(world);
      auto& camera = world.getCameraController();
      presenter.renderWorldGeometryFramebuffers(
        world.getRooms(), world.getRoomParticles(), world, camera, camera.traceVisiblePortals());
      if(tick && fade < FadeTicks)
        ++fade;
      // Example: after 15 ticks the UI is drawn at 15 / 30 = 0.5 opacity.
      presenter.renderUiToBackbuffer(ui, static_cast<float>(fade) / FadeTicks);
      presenter.swapBuffers();
      // Action leaves only on a tick, after the frame is shown.
      if(tick && input.hasDebouncedAction(hid::Action::Action))
        return true;
    }
    if(presenter.shouldClose())
      return false;
  }
}
} // namespace engine
