/*
 * Links the level loop to savegames and menus. EngineSavegames turns failures of loading and
 * saving into false or a notice, and the map functions turn a ring's result or the Load key into a
 * loop result. LevelLoop owns the open ring, the death sequence, the bug-report and screenshot
 * keys, and the counters for the fade-in, the bug-report notice and the ammunition display.
 * Callers run startTick, then updateMenu or updateCutscene on each tick, and drawFrame on each
 * frame.
 */
#include "levelloop.h"

#include "core/exceptions.h"
#include "core/filefailure.h"
#include "core/logging.h"
#include "engine/audioengine.h"
#include "engine/bugreport.h"
#include "engine/cameracontroller.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/inventory.h"
#include "engine/objects/object.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/savegame.h"
#include "engine/world.h"
#include "hid/inputhandler.h"
#include "hudtexts.h"
#include "render/material/materialmanager.h"
#include "ui/qxfont.h"
#include "ui/ui.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine
{
// The dynamic casts pick the message by the failure's type: a save refusal and a file-system error
// are told in the player's words, and anything else gets the fixed text.
std::string describeRefusedSave(const std::exception& failure)
{
  // the save's own refusals and failures of the file system are told in the player's words
  if(dynamic_cast<const SavegameSaveError*>(&failure) != nullptr)
    return "The game was not saved. " + std::string{failure.what()};
  if(const auto* fileFailure = dynamic_cast<const std::filesystem::filesystem_error*>(&failure); fileFailure != nullptr)
    return "The game was not saved. " + core::describeFileSystemError(*fileFailure, core::operationOf(*fileFailure));
  // anything else is a fault of the program: logged with where it was thrown, told as what it is
  BOOST_LOG_TRIVIAL(error) << "A fault of the program stopped the save: " << core::describe(failure);
  return std::string{InternalSaveFault};
}

bool EngineSavegames::hasSavegame(const std::optional<std::size_t>& slot) const
{
  try
  {
    // An exception from loadMeta is logged and counts as no savegame, so an unreadable savegame is
    // never offered for loading.
    return m_engine.loadMeta(slot).has_value();
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "The savegame cannot be loaded: " << ex.what();
    return false;
  }
}

void EngineSavegames::quickSave(world::World& world)
{
  try
  {
    // An empty slot is the quick save.
    world.save(std::optional<std::size_t>{});
  }
  catch(const std::exception& ex)
  {
    // the previous quick save is kept, and the game goes on
    m_engine.tellNotKept("saves", describeRefusedSave(ex));
  }
}

void updateCamera(world::World& world)
{
  // the camera follows the player character; a world without one keeps its camera where it is
  if(world.getPlayerObject() != nullptr)
    world.getCameraController().update();
}

bool anyActionHeld(const hid::InputHandler& input)
{
  // Only the current state counts: an action held over from an earlier tick still returns true.
  for(const auto& [action, state] : input.getInputState().actions)
    if(state.current)
      return true;
  return false;
}

std::optional<LevelLoopResultWithIndex> mapRingResult(
  menu::MenuResult result, const std::optional<std::size_t>& slot, const SavegameAccess& savegames)
{
  // NewGame, VeskHome and RequestLevel come only from the title ring; in a level they throw.
  const auto unexpected = []()
  {
    BOOST_THROW_EXCEPTION(std::runtime_error{"unexpected menu result"});
  };

  switch(result)
  {
  case menu::MenuResult::None:
  case menu::MenuResult::Closed:
    break;
  case menu::MenuResult::ExitToTitle:
    return LevelLoopResultWithIndex{LevelLoopResult::TitleMenu, std::nullopt};
  case menu::MenuResult::ExitGame:
    return LevelLoopResultWithIndex{LevelLoopResult::ExitGame, std::nullopt};
  case menu::MenuResult::NewGame:
  case menu::MenuResult::VeskHome:
  case menu::MenuResult::RequestLevel:
    unexpected();
    break;
  case menu::MenuResult::RestartLevel:
    return LevelLoopResultWithIndex{LevelLoopResult::RestartLevel, std::nullopt};
  case menu::MenuResult::RequestLoad:
    // A requested slot without a savegame gives no result, and the ring stays open.
    if(savegames.hasSavegame(slot))
      return LevelLoopResultWithIndex{LevelLoopResult::LoadGame, slot};
    break;
  }
  return std::nullopt;
}

std::optional<LevelLoopResultWithIndex> mapLoadKey(
  bool loadPressed, bool noLoads, const SavegameAccess& savegames, const std::function<void()>& playNo)
{
  if(!loadPressed)
    return std::nullopt;
  if(noLoads)
  {
    playNo();
    return std::nullopt;
  }
  if(savegames.hasSavegame(std::nullopt))
    return LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::nullopt};
  return std::nullopt;
}

std::optional<LevelLoopResultWithIndex> mapLevelMenuResult(menu::MenuResult result,
  const std::optional<std::size_t>& slot, bool loadPressed, bool noLoads, const SavegameAccess& savegames,
  const std::function<void()>& playNo, const std::function<void()>& beforeLeavingThroughRing)
{
  // A result from the ring wins over the Load key, and the hook runs only for a result from the
  // ring.
  if(auto ringResult = mapRingResult(result, slot, savegames))
  {
    if(beforeLeavingThroughRing)
      beforeLeavingThroughRing();
    return ringResult;
  }
  return mapLoadKey(loadPressed, noLoads, savegames, playNo);
}

std::optional<LevelLoopResultWithIndex> mapTitleMenuResult(menu::MenuResult result,
  const std::optional<std::size_t>& slot, std::size_t level, bool loadPressed, const SavegameAccess& savegames)
{
  switch(result)
  {
  // In the title ring, closing the ring ends the game.
  case menu::MenuResult::Closed:
  case menu::MenuResult::ExitGame:
    return LevelLoopResultWithIndex{LevelLoopResult::ExitGame, std::nullopt};
  case menu::MenuResult::ExitToTitle:
    return LevelLoopResultWithIndex{LevelLoopResult::TitleMenu, std::nullopt};
  case menu::MenuResult::NewGame:
    return LevelLoopResultWithIndex{LevelLoopResult::NextLevel, std::nullopt};
  case menu::MenuResult::RestartLevel:
    return LevelLoopResultWithIndex{LevelLoopResult::RestartLevel, std::nullopt};
  case menu::MenuResult::VeskHome:
    return LevelLoopResultWithIndex{LevelLoopResult::VeskHome, std::nullopt};
  case menu::MenuResult::RequestLevel:
    return LevelLoopResultWithIndex{LevelLoopResult::RequestLevel, level};
  case menu::MenuResult::RequestLoad:
    if(savegames.hasSavegame(slot))
      return LevelLoopResultWithIndex{LevelLoopResult::LoadGame, slot};
    break;
  case menu::MenuResult::None:
    break;
  }
  // noLoads is not read here: with a quick save the Load key loads from the title.
  if(loadPressed && savegames.hasSavegame(std::nullopt))
    return LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::nullopt};
  return std::nullopt;
}

LevelLoop::LevelLoop(Engine& engine, world::World& world, bool hasHomeSequence)
    : m_engine{engine}, m_world{world}, m_menuWorld{engine, world, hasHomeSequence},
      m_backdropDrawCache{std::make_shared<ui::UiDrawCache>()}, m_userDataPath{engine.getUserDataPath()}
{
}

void LevelLoop::handleDebugInput()
{
  auto& presenter = *m_engine.getPresenter();
  auto& input = presenter.getInputHandler();
  input.update();
  if(input.hasDebouncedAction(hid::Action::BugReport))
  {
    // the notice tells a report all of which was written; a part that failed is told instead
    makeBugReport(
      m_userDataPath, presenter, [this](const std::filesystem::path& savegame) { m_world.save(savegame); },
      [noticeTicks = std::weak_ptr<int>{m_bugReportNoticeTicks}, &engine = m_engine](
        const std::optional<std::string>& failure)
      {
        if(failure.has_value())
          engine.tellNotKept("bugreports", *failure);
        else if(const auto ticks = noticeTicks.lock(); ticks != nullptr)
          *ticks = BugReportNoticeTicks;
      });
  }
  // The picture of this tick's frame, once it is drawn: the window shows nothing defined before.
  if(input.hasDebouncedAction(hid::Action::Screenshot))
    presenter.captureFinishedFrame(
      [userDataPath = m_userDataPath, &engine = m_engine](gl::CImgWrapper& picture)
      {
        if(auto failure = saveScreenshot(picture, userDataPath); failure.has_value())
          engine.tellNotKept("screenshots", "The screenshot was not saved. " + *failure);
      });
}

void LevelLoop::advanceCounters()
{
  if(m_fadeInTicks < FadeInTicks)
    ++m_fadeInTicks;
  // The notice stays up while the count is above zero.
  if(*m_bugReportNoticeTicks > 0)
    --*m_bugReportNoticeTicks;
  m_engine.advanceMessage();
}

void LevelLoop::updateMenu()
{
  handleDebugInput();
  // With an open ring the camera and the ring are updated; the world itself does not tick here.
  if(m_menu != nullptr)
  {
    updateCamera(m_world);
    m_menu->update(m_menuWorld);
  }
  advanceCounters();
}

bool LevelLoop::updateCutscene()
{
  handleDebugInput();
  // A false cinematicTick ends the cutscene before the world is updated and before the counters
  // advance.
  if(!m_world.cinematicTick())
    return false;
  m_world.update(false);
  advanceCounters();
  return true;
}

bool LevelLoop::handleDeath()
{
  // The music is silenced on every tick of the death sequence.
  m_world.getAudioEngine().getMusic().setBaseGain(0);
  auto& input = m_engine.getPresenter()->getInputHandler();
  if(!m_death.tick(anyActionHeld(input)))
    return false;

  // The game-over ring opens with the restart page once the death sequence has run out.
  m_menu = std::make_unique<menu::MenuDisplay>(menu::MenuDisplayMode::GameOver, menu::PassportPageMode::RestartLevel,
    false, m_menuWorld, m_engine.getPresenter()->getRenderViewport());
  // The input is read again right after the ring opens.
  input.update();
  return true;
}

bool LevelLoop::openInventory(bool allowSave)
{
  try
  {
    m_menu = std::make_unique<menu::MenuDisplay>(menu::MenuDisplayMode::InLevel,
      allowSave ? menu::PassportPageMode::SaveGame : menu::PassportPageMode::None, true, m_menuWorld,
      m_engine.getPresenter()->getRenderViewport());
  }
  catch(const menu::NoMenuModels& ex)
  {
    BOOST_LOG_TRIVIAL(warning) << "The inventory cannot open in the level " << m_world.getLevelFilename().string()
                               << ": " << ex.what();
    return false;
  }
  return true;
}

std::optional<LevelLoopResultWithIndex> LevelLoop::getMenuResultAsGameLoopResult(
  bool noLoads, const SavegameAccess& savegames, const std::function<void()>& beforeLeavingThroughRing)
{
  // Called only while a ring is open.
  gsl_Expects(m_menu != nullptr);
  const auto result = m_menu->result;
  const auto slot = m_menu->requestedSavegameSlot;
  // Only Closed drops the ring here; a ring that gives any other result stays until the caller
  // leaves with it.
  if(result == menu::MenuResult::Closed)
    m_menu.reset();
  const auto& input = m_engine.getPresenter()->getInputHandler();
  return mapLevelMenuResult(result, slot, input.hasDebouncedAction(hid::Action::Load), noLoads, savegames,
    [this]()
    {
      if(auto* vesk = m_menuWorld.findVesk(); vesk != nullptr)
        vesk->playSoundEffect(QX1SoundEffect::VeskNo);
    },
    beforeLeavingThroughRing);
}

void LevelLoop::startTick() const
{
  // The objects go back to their pose of the last tick before the logic runs, so logic never reads
  // a pose between two ticks.
  m_world.getObjectManager().applyInterpolatedTransforms(0.0f);
}

void LevelLoop::drawFrame(bool cutscene, float interpolation,
  const std::optional<std::chrono::steady_clock::time_point>& saveReminderDue)
{
  auto& presenter = *m_engine.getPresenter();
  auto ui = makeFrameUi(m_engine, m_world);
  // Behind an open ring the world stands still: its objects and the shaders' inter-tick factor stay at the last
  // tick's pose instead of swinging between two poses while the world does not tick.
  const bool frozen = m_menu != nullptr;
  m_world.getObjectManager().applyInterpolatedTransforms(frozen ? 0.0f : interpolation);
  auto& camera = m_world.getCameraController();
  camera.updateRenderCamera(interpolation);
  if(cutscene)
    m_world.renderCutscene();
  else
  {
    // Constructed only while the ring is open; the override ends with this block, after the world
    // has been rendered.
    std::optional<render::material::MaterialManager::InterTickFactorOverride> freeze;
    if(frozen)
      freeze.emplace(m_engine.getMaterialManager());
    presenter.renderWorldGeometryFramebuffers(
      m_world.getRooms(), m_world.getRoomParticles(), m_world, camera, camera.traceVisiblePortals());
  }

  if(m_menu != nullptr)
  {
    // The dark backdrop is drawn and rendered apart from the frame's ui, with its own draw cache,
    // before the ring draws over it.
    auto backdrop = makeFrameUi(m_engine, m_world, m_backdropDrawCache);
    backdrop.drawBox({0, 0}, backdrop.getSize(), ui::rgba(0, 0, 0, 240));
    presenter.renderUiToBackbuffer(backdrop, 1.0f);
    m_menu->draw(ui, m_menuWorld);
    m_menu->renderObjectsToFramebuffer(m_menuWorld);
    presenter.withBackbuffer(
      [this]()
      {
        m_menu->renderToScreen(m_menuWorld);
      });
  }

  else if(!cutscene)
  {
    const auto& font = m_engine.getQxFont();
    auto* vesk = m_menuWorld.findVesk();
    if(vesk != nullptr)
    {
      auto& player = m_world.getPlayer();
      // The ammunition counter advances on each call, so it changes only while the player object
      // exists and the ring is closed.
      drawAmmoDisplay(
        ui, font, vesk->getHandStatus(), player.selectedWeaponType, player.getInventory(), m_ammoDisplayTicks);
    }
    if(*m_bugReportNoticeTicks > 0)
      drawBugReportSavedNotice(ui, font);
    if(saveReminderDue.has_value() && std::chrono::steady_clock::now() >= *saveReminderDue)
      drawSaveGameReminder(ui, font);
    if(!m_engine.getMessage().empty())
      drawMessage(ui, font, m_engine.getMessage());
    if(vesk != nullptr)
    {
      presenter.getHudBars().draw(ui, ui.getPalette(), m_menuWorld.getHudBarsSubject(),
        m_engine.getEngineConfig().pulseLowHealthHealthBar);
      m_world.drawPickupWidgets(ui);
    }
  }

  // Example: halfway through FadeInTicks the black box has alpha 127; once the count reaches
  // FadeInTicks, nothing is drawn.
  if(const auto fade = 1.0f - static_cast<float>(m_fadeInTicks) / FadeInTicks; fade > 0)
    ui.drawBox({0, 0}, ui.getSize(), ui::rgba(0, 0, 0, static_cast<uint8_t>(fade * 255)));
  presenter.renderUiToBackbuffer(ui, 1.0f);
  presenter.swapBuffers();
}
} // namespace engine
