/*
 * Adapts a running world and the engine that runs it to the ring menu's MenuWorld interface. Each
 * method forwards to the world (player, titles, models, saved games, audio engine) or to the
 * engine and its presenter (input, viewports, camera, settings, savegame paths). The class holds
 * only references to both plus the home-sequence flag, so it must not outlive them. makeFrameUi
 * builds a frame's overlay batch from the presenter's UI material and viewport and the world's
 * palette. The HUD bars' data comes from the player object through runtime type checks, so a
 * player object lacking those interfaces leaves the defaults.
 */
#include "loopmenuworld.h"

#include "audio/soundengine.h"
#include "audio/voicegroup.h"
#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/inventory.h"
#include "engine/objects/object.h"
#include "engine/vesk/veskcontrol.h"
#include "loader/file/texture.h"
#include "engine/presenter.h"
#include "engine/world.h"
#include "engine/world/worldgeometry.h"
#include "levelloop.h"
#include "menu/skeletalitemmodel.h"
#include "render/material/materialmanager.h"
#include "ui/ui.h"

namespace engine
{
namespace
{
// Converts colour by colour, reading as many entries of palette.colors as ui::Palette holds, so
// the source palette must have at least that many.
ui::Palette toUiPalette(const loader::file::Palette& palette)
{
  ui::Palette result{};
  for(size_t i = 0; i < result.size(); ++i)
  {
    const auto& color = palette.colors[i];
    result[i] = ui::rgba(color.r, color.g, color.b, color.a);
  }
  return result;
}
} // namespace

ui::Ui makeFrameUi(Engine& engine, const world::World& world, const std::shared_ptr<ui::UiDrawCache>& drawCache)
{
  // A null drawCache falls back to the presenter's cache, which one batch a frame shares; a
  // backdrop passes its own cache to keep a separate batch.
  return ui::Ui{engine.getPresenter()->getUiBatchMaterial(),
    toUiPalette(world.getWorldGeometry().getPalette()), engine.getPresenter()->getUiViewport(),
    drawCache != nullptr ? drawCache : engine.getPresenter()->getUiDrawCache()};
}

LoopMenuWorld::LoopMenuWorld(Engine& engine, world::World& world, bool hasHomeSequence)
    : m_engine{engine}, m_world{world}, m_hasHomeSequence{hasHomeSequence}
{
}

const hid::InputHandler& LoopMenuWorld::getInputHandler() const
{
  return m_engine.getPresenter()->getInputHandler();
}

void LoopMenuWorld::playSoundEffect(QX1SoundEffect id)
{
  std::ignore = m_world.getAudioEngine().playSoundEffect(id, nullptr);
}

Player& LoopMenuWorld::getPlayer()
{
  return m_world.getPlayer();
}

ItemUser* LoopMenuWorld::findVesk()
{
  // Null both when the world has no player object and when that object is not an ItemUser, since
  // dynamic_cast of a null pointer yields null.
  return dynamic_cast<ItemUser*>(m_world.getPlayerObject().get());
}

core::Angle LoopMenuWorld::getVeskRotationY() const
{
  // the compass needle points from the player's heading; a world without a player character has none
  const auto& vesk = m_world.getPlayerObject();
  return vesk != nullptr ? vesk->m_state.rotation.y : core::Angle{0};
}

const GameplayRules& LoopMenuWorld::getGameplayRules() const
{
  return m_engine.getGameplayRules();
}

std::string LoopMenuWorld::getLevelTitle() const
{
  return m_world.getTitle();
}

void LoopMenuWorld::setGameplayRules(const GameplayRules& rules)
{
  m_engine.setGameplayRules(rules);
}

AudioSettings& LoopMenuWorld::getAudioSettings()
{
  return m_engine.getEngineConfig().audioSettings;
}

void LoopMenuWorld::applyAudioSettings()
{
  // Volumes edited through the config reference from getAudioSettings are pushed to the sound
  // engine here: overall as listener gain, music and effects as base gains.
  const auto& settings = getAudioSettings();
  auto& audio = m_world.getAudioEngine();
  audio.getSoundEngine()->setListenerGain(settings.globalVolume);
  audio.getMusic().setBaseGain(settings.musicVolume);
  audio.getSfx().setBaseGain(settings.sfxVolume);
}

bool LoopMenuWorld::hasHomeSequence() const
{
  return m_hasHomeSequence;
}

std::optional<std::string> LoopMenuWorld::getItemTitle(QX1ItemId type) const
{
  return m_world.getItemTitle(type);
}

bool LoopMenuWorld::hasModel(QX1ItemId type) const
{
  // Uses the same lookup as createItemModel, so a caller that checks this first meets
  // createItemModel's precondition.
  return m_world.findAnimatedModelForType(core::TypeId{type}) != nullptr;
}

bool LoopMenuWorld::hasSpriteSequence(QX1ItemId type) const
{
  return m_world.getWorldGeometry().findSpriteSequenceForType(core::TypeId{type}) != nullptr;
}

std::unique_ptr<menu::ItemModel> LoopMenuWorld::createItemModel(
  QX1ItemId type, const std::shared_ptr<LightsBuffer>& lights)
{
  const auto* model = m_world.findAnimatedModelForType(core::TypeId{type});
  // No model for the type is a broken contract, not an empty result; ask hasModel first.
  gsl_Expects(model != nullptr);
  return std::make_unique<menu::SkeletalItemModel>(m_world, *model, lights);
}

const ui::QXFont& LoopMenuWorld::getQxFont() const
{
  return m_engine.getQxFont();
}

HudBarsSubject LoopMenuWorld::getHudBarsSubject()
{
  // Fields stay at their defaults for whatever the player object does not provide: no ItemUser
  // leaves health and hands, no VeskControl leaves air and water state.
  HudBarsSubject subject;
  if(const auto* vesk = findVesk(); vesk != nullptr)
  {
    subject.health = vesk->getHealth();
    subject.handStatus = vesk->getHandStatus();
  }
  // the air bar shows in or on water
  if(auto* control = dynamic_cast<vesk::VeskControl*>(m_world.getPlayerObject().get()); control != nullptr)
  {
    const auto& members = control->getMembers();
    subject.air = members.air.get();
    // The enum is passed as its integer value.
    subject.underwaterState = static_cast<int32_t>(members.underwaterState);
  }
  return subject;
}

void LoopMenuWorld::showHealthBar(ui::Ui& ui)
{
  auto& bars = m_engine.getPresenter()->getHudBars();
  // Resetting the timeout before drawing makes the bar visible now, even if it had faded out.
  bars.setHealthBarTimeout(HudBars::ShownTimeout);
  bars.draw(ui, ui.getPalette(), getHudBarsSubject(), false);
}

glm::ivec2 LoopMenuWorld::getRenderViewport() const
{
  return m_engine.getPresenter()->getRenderViewport();
}

glm::ivec2 LoopMenuWorld::getWindowViewport() const
{
  return m_engine.getPresenter()->getDisplayViewport();
}

render::scene::Camera* LoopMenuWorld::getCamera()
{
  return m_engine.getRenderCamera().get().get();
}

render::material::MaterialManager* LoopMenuWorld::getMaterialManager()
{
  return &m_engine.getMaterialManager();
}

menu::SettingsTarget LoopMenuWorld::getSettingsTarget()
{
  return menu::makeSettingsTarget(m_engine);
}
std::vector<std::optional<menu::MenuWorld::LevelTitles>> LoopMenuWorld::getLevelSequenceTitles() const
{
  return m_engine.getLevelSequenceTitles();
}

std::string LoopMenuWorld::getLocale() const
{
  return m_engine.getLocale();
}

std::map<std::filesystem::path, menu::MenuWorld::LevelTitles> LoopMenuWorld::getLevelTitles() const
{
  return m_engine.getLevelTitles();
}

menu::MenuWorld::SavedGames LoopMenuWorld::getSavedGames() const
{
  return m_world.getSavedGames();
}

bool LoopMenuWorld::hasSavedGames() const
{
  return m_world.hasSavedGames();
}

void LoopMenuWorld::save(std::size_t slot)
{
  // Only std::exception is caught; anything else still propagates to the caller.
  try
  {
    m_world.save(std::optional<std::size_t>{slot});
  }
  catch(const std::exception& ex)
  {
    // the slot's previous savegame is kept, and the game goes on
    m_engine.tellNotKept("saves", describeRefusedSave(ex));
  }
}

std::optional<std::string> LoopMenuWorld::getSavegameFolderProblem() const
{
  return m_engine.getSavegameFolderProblem();
}

std::filesystem::path LoopMenuWorld::getSavegamePath(std::size_t slot)
{
  return m_engine.getSavegamePath(slot);
}

EngineConfig& LoopMenuWorld::getEngineConfig()
{
  return m_engine.getEngineConfig();
}

hid::InputHandler& LoopMenuWorld::getControlsInputHandler()
{
  // The same handler as getInputHandler, but mutable, so the controls screen can change bindings.
  return m_engine.getPresenter()->getInputHandler();
}

const ControllerButtonIcons& LoopMenuWorld::getControllerButtonIcons() const
{
  return m_engine.getControllerButtonIcons();
}
} // namespace engine
