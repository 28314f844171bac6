#include "frameloops.h"

#include "core/logging.h"
#include "engine/audioengine.h"
#include "engine/cameracontroller.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/inventory.h"
#include "engine/objects/object.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/weapontype.h"
#include "engine/world.h"
#include "hid/inputhandler.h"
#include "levelloop.h"
#include "loopmenuworld.h"
#include "menu/levelstats.h"
#include "menu/menudisplay.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/scene/rendercontext.h"
#include "ui/qxfont.h"
#include "ui/ui.h"
#include "util/helpers.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/sampler.h"

#include <algorithm>
#include <array>

namespace engine
{
namespace
{
constexpr LevelLoopResultWithIndex Exit{LevelLoopResult::ExitGame, std::nullopt};

constexpr std::array AmmoWeapons{WeaponType::Pistols, WeaponType::Magnums, WeaponType::Uzis, WeaponType::Shotgun};

// The engine's bitmap font for widgets.
class EngineFont final : public ui::FontSource
{
public:
  explicit EngineFont(const Engine& engine) : m_engine{&engine}
  {
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return m_engine->getQxFont();
  }

private:
  gsl_lite::not_null<const Engine*> m_engine;
};

void fillAllAmmo(Player& player)
{
  for(const auto weapon : AmmoWeapons)
    player.getInventory().getAmmo(weapon).shots = 1000;
}
} // namespace

LevelLoopResultWithIndex runLevel(
  Engine& engine, world::World& world, const LevelRunOptions& options, SavegameAccess& savegames)
{
  auto& player = world.getPlayer();
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();

  LevelLoop loop{engine, world, options.hasHomeSequence};
  auto* vesk = loop.getMenuWorld().findVesk();
  if(vesk != nullptr)
    vesk->setHealth(player.veskHealth);
  // the world's tick moves the camera after the player character
  const bool worldTicks = world.getPlayerObject() != nullptr;
  if(!worldTicks)
    BOOST_LOG_TRIVIAL(warning) << "The level " << world.getLevelFilename()
                               << " has no player character; its world stands still";

  engine.applySettings();
  timer.reset();

  while(true)
  {
    if(presenter.shouldClose())
      return Exit;

    if(world.levelFinished())
    {
      if(!showLevelStats(engine, world))
        return Exit;
      return {LevelLoopResult::NextLevel, std::nullopt};
    }

    if(!presenter.preFrame())
      continue;

    presenter.updateSoundEngine();
    timer.update();

    if(timer.isTick())
    {
      loop.updateMenu();
      if(!loop.isMenuOpen())
      {
        if(vesk != nullptr && vesk->getHealth() < core::Health{1} && loop.handleDeath())
          continue;

        if(world.getCameraController().getMode() != CameraMode::Cinematic
           && input.hasDebouncedAction(hid::Action::Menu))
        {
          loop.openInventory(options.allowSave);
          input.update();
          timer.reset();
          continue;
        }

        if(options.allowSave && input.hasDebouncedAction(hid::Action::Save))
        {
          savegames.quickSave(world);
          timer.reset();
        }
        else if(input.hasDebouncedAction(hid::Action::Load))
        {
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
        player.timeSpent += core::Frame{1};
        if(worldTicks)
          world.gameTick(options.godMode);
      }
    }

    if(loop.isMenuOpen())
    {
      if(presenter.renderSettingsChanged())
        continue;
      if(const auto result = loop.getMenuResultAsGameLoopResult(engine.getGameplayRules().noLoads, savegames))
        return *result;
    }

    loop.drawFrame(false, timer.interpolationFactor(),
      options.allowSave && engine.getEngineConfig().saveReminderEnabled
        ? std::optional{engine.getSaveReminderDue()}
        : std::nullopt);
  }
}

LevelLoopResultWithIndex runCutscene(Engine& engine, world::World& world)
{
  auto& presenter = *engine.getPresenter();
  auto& timer = engine.getFrameTimer();
  engine.applySettings();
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
        if(!loop.updateCutscene())
          break;
        if(presenter.getInputHandler().hasDebouncedAction(hid::Action::Menu))
          break;
      }
      loop.drawFrame(true, timer.interpolationFactor(), std::nullopt);
    }
    if(presenter.shouldClose())
      return Exit;
  }
  return {LevelLoopResult::NextLevel, std::nullopt};
}

LevelLoopResultWithIndex runTitleMenu(Engine& engine, world::World& world, const std::filesystem::path& backdrop,
  bool hasHomeSequence, const SavegameAccess& savegames)
{
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();
  engine.applySettings();

  using Texture = gl::Texture2D<gl::PremultipliedSRGBA8>;
  gl::CImgWrapper image{util::ensureFileExists(backdrop)};
  const auto pictureSize = glm::vec2{image.width(), image.height()};
  const auto texture = gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<Texture>>>{
    std::make_shared<gl::TextureHandle<Texture>>(image.toTexture("title"), std::make_unique<gl::Sampler>("title:sampler"))};

  LoopMenuWorld menuWorld{engine, world, hasHomeSequence};
  menu::MenuDisplay display{
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, menuWorld, presenter.getRenderViewport()};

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
      if(tick)
        input.update();

      auto ui = makeFrameUi(engine, world);
      const auto viewport = glm::vec2{presenter.getRenderViewport()};
      const auto scale = std::min(viewport.y / pictureSize.y, viewport.x / pictureSize.x);
      const auto size = pictureSize * scale;
      auto quad = render::scene::createScreenQuad((viewport - size) * 0.5f, size,
        engine.getMaterialManager().getBackdrop(false), render::scene::Translucency::Opaque, "backdrop");
      quad->bind("u_input",
        [texture](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
          gl::Uniform& uniform) { uniform.set(texture); });

      if(tick)
        display.update(menuWorld);
      display.renderObjectsToFramebuffer(menuWorld);
      display.draw(ui, menuWorld);
      presenter.withBackbuffer(
        [&quad, &display, &menuWorld]()
        {
          render::scene::RenderContext context{
            render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
          quad->render(nullptr, context);
          display.renderToScreen(menuWorld);
        });

      if(!presenter.renderSettingsChanged())
      {
        presenter.renderUiToBackbuffer(ui, 1.0f);
        presenter.swapBuffers();
        if(tick)
        {
          switch(display.result)
          {
          case menu::MenuResult::Closed:
          case menu::MenuResult::ExitGame:
            return Exit;
          case menu::MenuResult::ExitToTitle:
            return {LevelLoopResult::TitleMenu, std::nullopt};
          case menu::MenuResult::NewGame:
            return {LevelLoopResult::NextLevel, std::nullopt};
          case menu::MenuResult::RestartLevel:
            return {LevelLoopResult::RestartLevel, std::nullopt};
          case menu::MenuResult::VeskHome:
            return {LevelLoopResult::VeskHome, std::nullopt};
          case menu::MenuResult::RequestLevel:
            return {LevelLoopResult::RequestLevel, display.requestedLevel};
          case menu::MenuResult::RequestLoad:
            if(savegames.hasSavegame(display.requestedSavegameSlot))
              return {LevelLoopResult::LoadGame, display.requestedSavegameSlot};
            [[fallthrough]];
          case menu::MenuResult::None:
            if(input.hasDebouncedAction(hid::Action::Load) && savegames.hasSavegame(std::nullopt))
              return {LevelLoopResult::LoadGame, std::nullopt};
            break;
          }
        }
      }
    }
    if(presenter.shouldClose())
      return Exit;
  }
}

bool showLevelStats(Engine& engine, world::World& world)
{
  static constexpr int FadeTicks = 30;
  auto& presenter = *engine.getPresenter();
  auto& input = presenter.getInputHandler();
  auto& timer = engine.getFrameTimer();

  const menu::LevelStats summary{world.getTitle(), world.getTotalSecrets(), world.getPlayer()};
  const menu::DetailedLevelStats detailed{world.getTitle(), world.getPlayer()};
  const EngineFont font{engine};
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
        if(input.hasDebouncedAction(hid::Action::SecondaryInteraction))
          showDetailed = !showDetailed;
      }

      auto ui = makeFrameUi(engine, world);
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
      presenter.renderUiToBackbuffer(ui, static_cast<float>(fade) / FadeTicks);
      presenter.swapBuffers();
      if(tick && input.hasDebouncedAction(hid::Action::Action))
        return true;
    }
    if(presenter.shouldClose())
      return false;
  }
}
} // namespace engine
