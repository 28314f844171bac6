/*
 * Holds the engine's state that lasts between levels: locale and language catalogue, configuration
 * file and settings, presenter, Glidos texture pack, registered worlds and the notices for the
 * player. The constructor works in a fixed order. It detects the locale, checks the game flow's
 * files (one exception lists every problem) and reads the configuration. It then creates the
 * presenter, clamps the anisotropy level, applies the settings, sets the input mappings and loads
 * the texture pack. Most other methods forward to the presenter or the game-flow script; the
 * presenter ones require it to exist. Each notice goes to the log, the notice list and the
 * pending-notices file under the user data folder.
 */
#include "engine.h"

#include "audio/voicegroup.h"
#include "core/filefailure.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "engine/audioengine.h"
#include "engine/engineconfig.h"
#include "engine/noticewords.h"
#include "engine/presenter.h"
#include "hid/inputhandler.h"
#include "loader/qxx/qxx.h"
#include "render/material/materialmanager.h"
#include "render/scene/scenegraph.h"
#include "serialization/settingsfile.h"
#include "serialization/yamldocument.h"
#include "shared/pendingnotices.h"
#include "ui/qxfont.h"
#include "util/filelookup.h"
#include "zemgl/gl/glstartup.h"

#include <algorithm>
#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/info.hpp>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace engine
{
namespace
{
// The configuration file's name in the user data folder.
constexpr const char* ConfigFileName = "config.yaml";
// The configuration key named in the notice when the texture pack folder cannot be looked at.
constexpr const char* GlidosPackKey = "config.renderSettings.glidosPack";
// The Glidos pack's progress redraws the loading screen at most about 30 times a second.
constexpr std::chrono::nanoseconds GlidosProgressInterval{33'333'333};

std::string detectUserLocale()
{
  // generator("") builds the user's default locale from the environment; the info facet gives its
  // name, e.g. "de_DE.UTF-8".
  const boost::locale::generator generator;
  return std::use_facet<boost::locale::info>(generator("")).name();
}

// What stands under the name of the game file file of assetDir (looked up ignoring case, links followed) when that
// is a folder, a named pipe, a device or a socket, or a link to one, in the program's words (the launcher tells them
// in its own language); none when nothing stands there.
std::optional<std::string> notAFile(const std::filesystem::path& assetDir, const std::filesystem::path& file)
{
  std::filesystem::path found;
  try
  {
    found = util::findFileIgnoringCase(assetDir, file);
  }
  catch(const std::filesystem::filesystem_error&)
  {
    // A failed lookup counts as nothing there, so the file is reported as missing rather than as
    // the wrong kind of entry.
    return std::nullopt;
  }
  if(found.empty())
    return std::nullopt;
  // a dangling link is as missing as no entry at all
  struct ::stat status
  {
  };
  // stat follows links, so a link to a regular file is fine and a dangling link fails stat and is
  // treated as missing.
  if(::stat(found.c_str(), &status) != 0 || S_ISREG(status.st_mode))
    return std::nullopt;
  auto name = core::quoted(found);
  std::error_code ec;
  // symlink_status does not follow the link, so this tells whether the entry itself is a link;
  // errors go to ec and only leave the link's target unnamed.
  if(std::filesystem::is_symlink(std::filesystem::symlink_status(found, ec)))
    name = (boost::format{"%1% (a link to %2%)"} % name % core::quoted(std::filesystem::read_symlink(found, ec))).str();
  // Example: a folder under the file's name gives "The game file "<path>" is <type name>, not a
  // file.", with the type named from the mode's file-type bits.
  return "The game file " + name + " is " + core::entryTypeName(status.st_mode & S_IFMT) + ", not a file.";
}
} // namespace

GameflowScript::~GameflowScript() = default;

uint32_t clampAnisotropyLevel(uint32_t configured, const std::optional<float>& driverMaximum)
{
  // Example: 16 with a driver maximum of 8.0 becomes 8, and a maximum of 15.6 rounds to 16; 4
  // stays 4, as does any value when the driver reports no maximum.
  if(!driverMaximum.has_value() || static_cast<float>(configured) <= *driverMaximum)
    return configured;
  return gsl_lite::narrow<uint32_t>(std::llround(*driverMaximum));
}

Engine::Engine(std::filesystem::path userDataPath, const std::filesystem::path& engineDataPath,
  const std::optional<std::string>& localeOverride, const std::string& gameflowId, const glm::ivec2& windowSize,
  bool borderless, const GameflowScriptFactory& startScript)
    : m_userDataPath{std::move(userDataPath)}, m_engineDataPath{engineDataPath},
      m_gameflowId{gameflowId}, m_script{startScript(engineDataPath / "gameflows" / gameflowId)},
      m_engineConfig{std::make_shared<EngineConfig>()}, m_configurationFile{
                                                          std::make_unique<serialization::SettingsFile>(
                                                            m_userDataPath / ConfigFileName, "config")}
{
  // The game-flow script must exist; every script call below dereferences it.
  gsl_Expects(m_script != nullptr);

  m_locale = detectUserLocale();
  BOOST_LOG_TRIVIAL(info) << "Detected user's locale is " << m_locale;
  if(localeOverride.has_value())
  {
    m_locale = *localeOverride;
    BOOST_LOG_TRIVIAL(info) << "Locale override is " << m_locale;
  }
  // The language catalogue is loaded from the engine data's "po" folder for the final locale, so
  // an override wins over the detected one.
  m_language.emplace(std::filesystem::absolute(m_engineDataPath / "po"), m_locale);

  // a file that is not there is named in the log; something else under its name is named to the player too
  // a file the game flow names more than once (a level that is also the title's, a name in another case) is told
  // once
  std::vector<std::string> told;
  // named drops repeated paths; told drops repeated messages, as when two names in different case
  // lead to the same folder.
  std::set<std::filesystem::path> named;
  bool missing = false;
  for(const auto& file : m_script->getMissingFiles(getAssetDataPath()))
  {
    if(!named.emplace(file).second)
      continue;
    if(auto other = notAFile(getAssetDataPath(), file); other.has_value())
    {
      if(std::find(told.begin(), told.end(), *other) != told.end())
        continue;
      BOOST_LOG_TRIVIAL(fatal) << *other;
      told.emplace_back(std::move(*other));
    }
    else
    {
      BOOST_LOG_TRIVIAL(fatal) << "Missing required game file " << file;
      missing = true;
    }
  }
  // The heading line comes first only when at least one file is missing outright.
  if(missing)
    told.insert(told.begin(), "Missing required game file(s)");
  if(!told.empty())
    BOOST_THROW_EXCEPTION(std::runtime_error{boost::algorithm::join(told, "\n")});

  // The settings file is given a way to keep its notices in the pending-notices file before it
  // mends a configuration.
  m_configurationFile->keepNoticesBeforeMendWith(
    [this](const std::vector<std::string>& notices) { shared::keepPendingNotices(m_userDataPath, notices); });
  // The loader reads the file into the configuration; the notices it returns become the engine's
  // first notices.
  m_notices = m_configurationFile->read(*m_engineConfig,
    [](const std::filesystem::path& file, EngineConfig& config, const EngineConfig& /*defaults*/)
    { return loadEngineConfig(file, config); });
  // kept until told, should the run end before it can tell them
  if(!m_notices.empty())
    shared::keepPendingNotices(m_userDataPath, m_notices);

  // The presenter asks the frame timer through this engine, so the engine must outlive the
  // presenter's use of the callback.
  m_presenter = std::make_shared<Presenter>(m_engineDataPath, windowSize, m_engineConfig->renderSettings, borderless,
    [this]() { return m_frameTimer.interpolationFactor(); });

  auto& anisotropyLevel = m_engineConfig->renderSettings.anisotropyLevel;
  // The clamped level is stored in the configuration itself, so it is also what writeConfiguration
  // saves.
  anisotropyLevel = clampAnisotropyLevel(anisotropyLevel,
    gl::hasAnisotropicFilteringExtension() ? std::optional{gl::getMaxAnisotropyLevel()} : std::nullopt);

  applySettings();
  m_presenter->getInputHandler().setMappings(m_engineConfig->inputMappings);
  // Last, as it needs the presenter for the loading screen and the configuration file's path for
  // its notice.
  m_glidos = loadGlidosPack();
}

Engine::~Engine()
{
  // a failure is logged; the run is over either way
  std::ignore = writeConfiguration();
}

std::optional<std::string> Engine::writeConfiguration()
{
  // Only the first call writes; later calls return none even when that first write failed.
  if(std::exchange(m_configurationWritten, true))
    return std::nullopt;
  try
  {
    // write returns false when it leaves the file untouched, which is logged but not a failure.
    if(!m_configurationFile->write(*m_engineConfig))
      BOOST_LOG_TRIVIAL(info) << "The configuration is not written; the file is left as it was";
    return std::nullopt;
  }
  catch(const std::exception& ex)
  {
    // the previous file stays; the failure names the file that could not be written, which is the configuration's
    // own or, when that is a link, the file it leads to
    const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&ex);
    // A filesystem error is described by the shared file-error wording; any other exception uses
    // its own text.
    auto notice = "Could not write the configuration: " +
                  (fileError != nullptr ? core::describeFileSystemError(*fileError, core::FileOperation::Write)
                                        : std::string{ex.what()}) +
                  "; the settings changed in this run are not kept";
    BOOST_LOG_TRIVIAL(error) << notice;
    return notice;
  }
}

void Engine::keepConfigurationFile() noexcept
{
  // Asks the settings file to leave the file on disk as it is.
  m_configurationFile->leaveAsItIs();
}

void Engine::applySettings()
{
  gsl_Expects(m_presenter != nullptr);
  const auto& render = m_engineConfig->renderSettings;
  const auto& audio = m_engineConfig->audioSettings;
  m_presenter->apply(render, audio);
  const auto showLoadingScreen = [this](const std::string& text)
  {
    m_presenter->drawLoadingScreen(text);
  };
  // Each registered world gets the new volumes and room lighting; dust regeneration may draw the
  // loading screen.
  for(auto* world : m_worlds)
  {
    world->getAudioEngine().getMusic().setBaseGain(audio.musicVolume);
    world->getAudioEngine().getSfx().setBaseGain(audio.sfxVolume);
    for(auto& room : world->getRooms())
    {
      // The argument is 2 when moreLights is set, else 1.
      room.collectShaderLights(render.moreLights ? 2 : 1);
      room.regenerateDust(showLoadingScreen, getMaterialManager().getDust(), render.dustActive, render.dustDensity);
    }
  }
}

void Engine::prepareItemRun()
{
  gsl_Expects(m_presenter != nullptr);
  // The presenter is cleared first; the settings are applied again afterwards.
  m_presenter->clear();
  applySettings();
}

const hid::InputHandler& Engine::getInputHandler() const
{
  return m_presenter->getInputHandler();
}

std::filesystem::path Engine::getAssetDataPath() const
{
  // The game-flow script's asset root, under "data" in the user data folder.
  return m_userDataPath / "data" / m_script->getAssetRoot();
}

std::string Engine::getLocaleWithoutEncoding() const
{
  // Example: "de_DE.UTF-8" gives "de_DE"; a locale without a dot has find return npos and is kept
  // whole.
  return m_locale.substr(0, m_locale.find('.'));
}

const SoundtrackList& Engine::getSoundtracks() const
{
  return m_script->getSoundtracks();
}

std::vector<std::optional<std::unordered_map<std::string, std::string>>> Engine::getLevelSequenceTitles() const
{
  return m_script->getLevelSequenceTitles();
}

std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> Engine::getLevelTitles() const
{
  return m_script->getLevelTitles();
}

core::Health Engine::getObjectHitPoints(core::TypeId type) const
{
  return m_script->getObjectHitPoints(type);
}

ai::CreatureTraits Engine::getCreatureTraits(core::TypeId type) const
{
  return m_script->getCreatureTraits(type);
}

const world::ObjectFactory& Engine::getObjectFactory() const
{
  return m_objectFactory;
}

void Engine::customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object)
{
  m_script->customizeObject(type, object);
}

world::WorldGeometrySetup Engine::getWorldGeometrySetup()
{
  auto& materialManager = getMaterialManager();
  // The lighting-mode callback holds the shared configuration, so it reads the setting at call
  // time; the icon placement writes into this engine's icon map.
  return world::WorldGeometrySetup{
    &materialManager,
    [config = m_engineConfig]() { return config->renderSettings.getLightingMode(); },
    m_userDataPath,
    m_gameflowId,
    m_glidos.get(),
    makeControllerIconPlacement(materialManager, m_engineDataPath, m_controllerButtonIcons),
    [this](const std::string& text) { m_presenter->drawLoadingScreen(text); },
    world::AtlasPageSize,
    [this](const std::string& reason)
    {
      // Only the first such failure in a run becomes a notice; later ones are silent.
      if(std::exchange(m_textureCacheUnkeptTold, true))
        return;
      addNotice("The texture cache cannot be kept: " + reason +
                "; the levels are played all the same, each building its textures anew");
    },
  };
}

void Engine::setCachedWorldGeometry(
  const std::filesystem::path& levelPath, const gsl_lite::not_null<std::shared_ptr<world::WorldGeometry>>& geometry)
{
  m_cachedWorldGeometryPath = levelPath;
  m_cachedWorldGeometry = geometry.get();
}

std::shared_ptr<world::WorldGeometry> Engine::getCachedWorldGeometry(const std::filesystem::path& levelPath) const
{
  // The cache holds one level's geometry; a different path gives null.
  return levelPath == m_cachedWorldGeometryPath ? m_cachedWorldGeometry : nullptr;
}

void Engine::registerWorld(world::World& world)
{
  // Worlds are held by pointer and must unregister before they are destroyed, or applySettings
  // would reach a dead world.
  m_worlds.emplace(&world);
}

void Engine::unregisterWorld(world::World& world) noexcept
{
  m_worlds.erase(&world);
}

void Engine::resetSaveReminder()
{
  // The reminder is due saveReminderMinutes from now, read from the current configuration.
  m_saveReminderDue = std::chrono::steady_clock::now() + std::chrono::minutes{m_engineConfig->saveReminderMinutes};
}

std::filesystem::path Engine::getSavegameRootPath() const
{
  return m_userDataPath / "saves" / m_gameflowId;
}

std::optional<std::string> Engine::getSavegameFolderProblem() const
{
  return findSavegameFolderProblem(getSavegameRootPath());
}

std::filesystem::path Engine::getSavegamePath(const std::optional<std::size_t>& slot)
{
  // A slot gives its numbered file name; no slot gives the quicksave file.
  return getSavegameRootPath() / (slot.has_value() ? makeSavegameFileName(*slot) : std::string{"quicksave.yaml"});
}

std::optional<SavegameMeta> Engine::loadMeta(const std::optional<std::size_t>& slot)
{
  return readSavegameMeta(getSavegamePath(slot));
}

gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> Engine::getSoundEngine() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getSoundEngine();
}

gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> Engine::getRenderCamera() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getRenderSystem().getCamera();
}

gsl_lite::not_null<std::shared_ptr<render::scene::Node>> Engine::getSceneRoot() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getRenderSystem().getSceneGraph()->getRootNode();
}

render::material::MaterialManager& Engine::getMaterialManager() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getRenderSystem().getMaterialManager();
}

void Engine::drawLoadingScreen(const std::string& text)
{
  gsl_Expects(m_presenter != nullptr);
  m_presenter->drawLoadingScreen(text);
}

void Engine::setQxFont(std::unique_ptr<ui::QXFont> font)
{
  gsl_Expects(m_presenter != nullptr);
  m_presenter->setQxFont(std::move(font));
}

void Engine::dropQxFont(const ui::QXFont& font)
{
  gsl_Expects(m_presenter != nullptr);
  m_presenter->dropQxFont(font);
}

gl::Font& Engine::getGhostNameFont() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getGhostNameFont();
}

const ui::QXFont& Engine::getQxFont() const
{
  gsl_Expects(m_presenter != nullptr);
  return m_presenter->getQxFont();
}

void Engine::clearScreenOverlay()
{
  gsl_Expects(m_presenter != nullptr);
  m_presenter->clearScreenOverlay();
}

void Engine::renderWorldGeometryFramebuffers(const std::vector<world::Room>& rooms,
  std::span<InstancedParticleCollection> roomParticles, const ParticleWorld& particleWorld,
  const CameraController& cameraController, const CameraController::PortalSet& visiblePortals)
{
  gsl_Expects(m_presenter != nullptr);
  m_presenter->renderWorldGeometryFramebuffers(rooms, roomParticles, particleWorld, cameraController, visiblePortals);
}

void Engine::tellNotKept(const std::string& kind, std::string message)
{
  // The first message of a kind becomes a notice; repeats are only logged. Either way the
  // translated message is shown on screen for MessageTicks ticks.
  if(m_notKeptTold.emplace(kind).second)
    addNotice(message);
  else
    BOOST_LOG_TRIVIAL(warning) << message;
  m_message = translateNotice(message);
  m_messageTicks = MessageTicks;
}

void Engine::tellNotKeptOnce(const std::string& kind, std::string message)
{
  // Nothing happens once a message of this kind has been told.
  if(!m_notKeptTold.contains(kind))
    tellNotKept(kind, std::move(message));
}

void Engine::advanceMessage() noexcept
{
  // Counts down once per tick and clears the message on reaching zero; a zero count stays zero.
  if(m_messageTicks > 0 && --m_messageTicks == 0)
    m_message.clear();
}

void Engine::addNotice(std::string notice)
{
  BOOST_LOG_TRIVIAL(warning) << notice;
  // The whole list is written again each time, so the file holds every notice of the run so far.
  m_notices.emplace_back(std::move(notice));
  // kept until told, should the run end before it can tell them
  shared::keepPendingNotices(m_userDataPath, m_notices);
}

std::unique_ptr<loader::qxx::Glidos> Engine::loadGlidosPack()
{
  const auto& pack = m_engineConfig->renderSettings.glidosPack;
  if(!pack.has_value())
    return nullptr;
  std::error_code ec;
  const auto status = std::filesystem::status(*pack, ec);
  // A folder that does not exist passes on to the folder check and is skipped silently; any other
  // error becomes a notice and leaves the setting in place.
  if(ec && status.type() != std::filesystem::file_type::not_found)
  {
    // Often a passing state (a network share not mounted yet): the setting is the player's choice and stays.
    auto notice = core::quoted(m_configurationFile->path()) + ", key " + GlidosPackKey + ": the texture pack folder " +
                  core::quoted(*pack) + " cannot be looked at (" + ec.message() +
                  "); this run goes without the texture pack, and the setting is kept";
    addNotice(std::move(notice));
    return nullptr;
  }
  // A setting that names no folder means no texture pack, without a notice.
  if(!std::filesystem::is_directory(status))
    return nullptr;

  m_presenter->drawLoadingScreen(core::gettext("Loading Glidos texture pack"));
  auto lastProgress = std::chrono::steady_clock::now();
  return std::make_unique<loader::qxx::Glidos>(*pack,
    [this, &lastProgress](const std::string& text)
    {
      const auto now = std::chrono::steady_clock::now();
      // Progress redraws at most once per interval; the first text within 33 ms of the loading
      // screen above is skipped.
      if(now - lastProgress <= GlidosProgressInterval)
        return;
      lastProgress = now;
      m_presenter->drawLoadingScreen(text);
    });
}
} // namespace engine
