/*
 * Drives one engine run through the game flow as a mode machine. Driver::run asks runCurrent to
 * play the current mode's item or items through a GameflowHost, and dispatch then turns the
 * returned LevelLoopResult into the next mode, level index or pending load. EngineHost forwards
 * those calls to the Engine. runEngine builds the Engine inside catchDataErrors, drives it, writes
 * the configuration and merges the engine's notices into the LaunchFailure it returns. runGame
 * supplies the folders, the script engine and the driver.
 */
#include "gameflowdriver.h"

#include "audio/device.h"
#include "core/exceptions.h"
#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "gameflow.h"
#include "levelsequenceitem.h"
#include "modifyinventory.h"
#include "scriptengine.h"
#include "shared/paths.h"
#include "shared/pendingnotices.h"
#include "zemgl/gl/glstartup.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <exception>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <utility>

namespace engine::script
{
namespace
{
// The boot items run once, then the title menu, from which the player enters either the home
// sequence or the level sequence.
enum class Mode
{
  EarlyBoot,
  Title,
  Home,
  Levels,
};

// A null item in any sequence becomes a contract failure, which catchDataErrors passes on instead
// of reporting it as a data error.
LevelSequenceItem& requireItem(const std::shared_ptr<LevelSequenceItem>& item)
{
  gsl_Expects(item != nullptr);
  return *item;
}

// These are std::runtime_error, so catchDataErrors reports them as data errors with the message as
// reason.
[[noreturn]] void throwRunError(const char* message)
{
  BOOST_THROW_EXCEPTION(std::runtime_error{message});
}

// The driver's state for one run.
class Driver final
{
public:
  Driver(const Gameflow& gameflow, GameflowHost& host) : m_gameflow{gameflow}, m_host{host}
  {
  }

  void run()
  {
    while(true)
    {
      // Loads are one-shot: the flags are cleared after the item ran and before dispatch, because
      // load() sets them again only when the next item must start from a savegame.
      const auto result = runCurrent();
      m_doLoad = false;
      m_pendingSlot.reset();
      // ExitGame ends the loop in every mode, early boot included.
      if(result.first == LevelLoopResult::ExitGame)
        return;
      dispatch(result);
    }
  }

private:
  // Plays every item in order and returns only the last result, so earlier items cannot redirect
  // the flow; an empty list yields NextLevel without an index.
  LevelLoopResultWithIndex runAll(const Gameflow::Items& items)
  {
    LevelLoopResultWithIndex result{LevelLoopResult::NextLevel, std::nullopt};
    for(const auto& item : items)
      result = m_host.run(requireItem(item), m_player, m_levelStartPlayer);
    return result;
  }

  LevelLoopResultWithIndex runCurrent()
  {
    switch(m_mode)
    {
    case Mode::EarlyBoot:
      // Only the Levels mode starts a load; load() always switches to it when it sets m_doLoad.
      gsl_Expects(!m_doLoad);
      // The boot, title and home passes each get a fresh player, so nothing from an earlier game
      // reaches them.
      m_player = std::make_shared<Player>();
      return runAll(m_gameflow.getEarlyBoot());
    case Mode::Title:
      gsl_Expects(!m_doLoad);
      m_player = std::make_shared<Player>();
      return m_host.run(requireItem(m_gameflow.getTitleMenu()), m_player, m_levelStartPlayer);
    case Mode::Home:
      gsl_Expects(!m_doLoad);
      m_player = std::make_shared<Player>();
      return runAll(m_gameflow.getVeskHome());
    case Mode::Levels:
    {
      // .at throws std::out_of_range when the index lies past the sequence, as after a level
      // request beyond its end.
      auto& item = requireItem(m_gameflow.getLevelSequence().at(m_levelIndex));
      if(m_doLoad)
      {
        // A savegame fills both players, so the host gets two fresh ones.
        m_player = std::make_shared<Player>();
        m_levelStartPlayer = std::make_shared<Player>();
        return m_host.runFromSave(item, m_pendingSlot, m_player, m_levelStartPlayer);
      }
      // Index 0 begins a game from the level-start copy or from a fresh player. Example: after
      // selectLevel(3) the start copy is null and the index is 3, so the player prepared by the
      // inventory items is kept. Entering from the title sets index 0 with a null start copy, so
      // play begins with a fresh player.
      if(m_player == nullptr || m_levelIndex == 0)
        m_player =
          m_levelStartPlayer != nullptr ? std::make_shared<Player>(*m_levelStartPlayer) : std::make_shared<Player>();
      // This copy, taken before the level plays, is what RestartLevel restores.
      m_levelStartPlayer = std::make_shared<Player>(*m_player);
      return m_host.run(item, m_player, m_levelStartPlayer);
    }
    }
    // Reached only when m_mode holds a value outside the enum.
    gsl_FailFast();
  }

  void backToTitle(bool resetRules)
  {
    if(resetRules)
      m_host.resetGameplayRules();
    m_mode = Mode::Title;
  }

  void dispatch(const LevelLoopResultWithIndex& result)
  {
    // Every result but ExitGame, which run() already handled, leads from the boot items to the
    // title menu.
    if(m_mode == Mode::EarlyBoot)
    {
      // only leaving the game matters while booting
      m_mode = Mode::Title;
      return;
    }

    switch(result.first)
    {
    case LevelLoopResult::NextLevel:
      switch(m_mode)
      {
      case Mode::EarlyBoot:
        break;
      case Mode::Title:
        // A new game from the title starts at the first level with no level-start player, so
        // runCurrent begins it with a fresh one.
        m_levelIndex = 0;
        m_levelStartPlayer.reset();
        m_mode = Mode::Levels;
        break;
      case Mode::Home:
        // Finishing the home sequence normally returns to the title with the rules reset.
        backToTitle(true);
        break;
      case Mode::Levels:
        // Example with three levels: finishing index 1 moves to 2 and accumulates the stats;
        // finishing index 2 gives 3, the size, so the game ends at the title.
        ++m_levelIndex;
        if(m_levelIndex < m_gameflow.getLevelSequence().size())
        {
          m_player->accumulateLevelStats();
        }
        else
        {
          // the end of the game keeps the rules
          m_levelIndex = 0;
          backToTitle(false);
        }
        break;
      }
      break;
    case LevelLoopResult::TitleMenu:
      backToTitle(true);
      break;
    case LevelLoopResult::VeskHome:
      m_mode = Mode::Home;
      break;
    case LevelLoopResult::ExitGame:
      break;
    case LevelLoopResult::LoadGame:
      // The slot travels in the result's index field; an empty one means the quick save.
      load(result.second);
      break;
    case LevelLoopResult::RequestLevel:
      // Level requests are accepted only from the title menu; early boot returned before this
      // switch.
      if(m_mode == Mode::Home)
        throwRunError("level selection request while running title menu");
      if(m_mode == Mode::Levels)
        throwRunError("level selection request while in game");
      gsl_Expects(result.second.has_value());
      selectLevel(*result.second);
      break;
    case LevelLoopResult::RestartLevel:
      if(m_mode != Mode::Levels)
        throwRunError("level restart request while running title menu");
      // In Levels mode runCurrent has always set m_levelStartPlayer, so the restart begins with
      // what the player had on entering the level.
      m_player = std::make_shared<Player>(*m_levelStartPlayer);
      break;
    }
  }

  void load(const std::optional<size_t>& slot)
  {
    // The host returns nothing for a missing or unreadable savegame.
    const auto levelFile = m_host.getSavegameLevel(slot);
    if(!levelFile.has_value())
    {
      BOOST_LOG_TRIVIAL(error) << "There is no savegame to load; back to the title menu";
      m_mode = Mode::Title;
      return;
    }

    const auto& levels = m_gameflow.getLevelSequence();
    for(size_t index = 0; index < levels.size(); ++index)
    {
      // The first item whose isLevel matches the savegame's file decides the index; title menus
      // never match.
      if(!requireItem(levels[index]).isLevel(*levelFile))
        continue;
      m_levelIndex = index;
      m_pendingSlot = slot;
      // runCurrent reads these on the next pass, and run() then clears them.
      m_doLoad = true;
      m_mode = Mode::Levels;
      return;
    }
    BOOST_LOG_TRIVIAL(error) << "The savegame's level " << *levelFile
                             << " is not part of this game flow; back to the title menu";
    m_mode = Mode::Title;
  }

  void selectLevel(size_t requested)
  {
    // Prepares a new game at the requested index: every ModifyInventory item before it is applied
    // to the fresh player, and other items are skipped. Example: with items [ModifyInventory,
    // level A, level B], a request for 2 applies the first item and starts at level B.
    m_levelIndex = 0;
    m_mode = Mode::Levels;
    m_levelStartPlayer.reset();
    m_player = std::make_shared<Player>();
    const auto& levels = m_gameflow.getLevelSequence();
    // A request beyond the sequence stops the walk at its size.
    while(m_levelIndex < requested && m_levelIndex < levels.size())
    {
      const auto& item = levels[m_levelIndex];
      ++m_levelIndex;
      if(const auto modifyInventory = std::dynamic_pointer_cast<ModifyInventory>(item))
        modifyInventory->apply(m_player);
    }
  }

  const Gameflow& m_gameflow;
  GameflowHost& m_host;
  // Every run starts with the boot items.
  Mode m_mode = Mode::EarlyBoot;
  size_t m_levelIndex = 0;
  // Set only by load() and consumed by the next runCurrent.
  bool m_doLoad = false;
  std::optional<size_t> m_pendingSlot;
  // The player carried from level to level; each boot, title or home pass replaces it with a fresh
  // one.
  std::shared_ptr<Player> m_player;
  // The player as it was when the current level started; null until a level is entered, and reset
  // when a new game starts.
  std::shared_ptr<Player> m_levelStartPlayer;
};

// The engine as the driver's host.
class EngineHost final : public GameflowHost
{
public:
  explicit EngineHost(Engine& engine) : m_engine{engine}
  {
  }

  LevelLoopResultWithIndex run(LevelSequenceItem& item, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override
  {
    // Fresh and saved runs alike are preceded by the engine's preparation step.
    m_engine.prepareItemRun();
    return item.run(&m_engine, player, levelStartPlayer);
  }

  LevelLoopResultWithIndex runFromSave(LevelSequenceItem& item, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer) override
  {
    m_engine.prepareItemRun();
    return item.runFromSave(&m_engine, slot, player, levelStartPlayer);
  }

  // A savegame whose "meta" cannot be read is reported and treated as absent: the game goes on.
  std::optional<std::filesystem::path> getSavegameLevel(const std::optional<size_t>& slot) override
  {
    try
    {
      // An empty meta means the slot holds no savegame; its filename is the level file that load()
      // looks up.
      if(const auto meta = m_engine.loadMeta(slot); meta.has_value())
        return std::filesystem::path{meta->filename};
    }
    catch(const std::exception& ex)
    {
      // Any read failure is logged and treated as no savegame, so load() goes back to the title.
      BOOST_LOG_TRIVIAL(error) << "Cannot load savegame: " << ex.what();
    }
    return std::nullopt;
  }

  void resetGameplayRules() override
  {
    // Empty braces give default-constructed rules.
    m_engine.setGameplayRules({});
  }

private:
  Engine& m_engine;
};
} // namespace

GameflowHost::~GameflowHost() = default;

void driveGameflow(const Gameflow& gameflow, GameflowHost& host)
{
  // A new Driver for each call, so no mode, index or player survives between runs.
  Driver{gameflow, host}.run();
}

namespace
{
// A failure's text as the launcher's box shows it: its lines are the program's, and every outside text in them is
// escaped as the notices' is, so that a name with a line break stays one name on one line.
std::string toldLines(const std::string& text)
{
  return core::printableLines(text, shared::MaxNoticeBytes);
}
} // namespace

std::optional<launcher::LaunchFailure> catchDataErrors(
  const std::filesystem::path& logFolder, const std::function<void()>& run)
{
  try
  {
    run();
  }
  catch(const gsl_lite::fail_fast&)
  {
    // a fault of the program, not of the data: crash reporting takes it
    throw;
  }
  catch(const gl::MissingDriverFeature& ex)
  {
    // neither the program's fault nor the data's: the game cannot run on this driver
    BOOST_LOG_TRIVIAL(error) << "The game cannot start: " << core::describe(ex);
    // Every failure carries the log folder, so the launcher can point the player to the log.
    return launcher::LaunchFailure{toldLines(ex.what()), logFolder, launcher::LaunchFailure::Kind::GraphicsDriver};
  }
  catch(const audio::NoSoundDevice& ex)
  {
    // nor is a machine without a sound device
    BOOST_LOG_TRIVIAL(error) << "The game cannot start: " << core::describe(ex);
    return launcher::LaunchFailure{toldLines(ex.what()), logFolder, launcher::LaunchFailure::Kind::SoundDevice};
  }
  catch(const std::filesystem::filesystem_error& ex)
  {
    // neither the data nor the configuration: a file or folder the file system refused, told by what the program
    // was doing with it
    using Kind = launcher::LaunchFailure::Kind;
    // Write and MakeFolder both map to FileSystem; an operation absent from this table fails the
    // assertion below as a contract failure.
    static constexpr std::array<std::pair<core::FileOperation, Kind>, 4> KindsOfOperations{{
      {core::FileOperation::Use, Kind::FileNotUsed},
      {core::FileOperation::Read, Kind::FileNotRead},
      {core::FileOperation::Write, Kind::FileSystem},
      {core::FileOperation::MakeFolder, Kind::FileSystem},
    }};
    BOOST_LOG_TRIVIAL(error) << "The game stopped: " << core::describe(ex);
    const auto operation = core::operationOf(ex);
    // Example: a read failure maps to FileNotRead, and its reason is the text from
    // describeFileSystemError.
    const auto kind = std::find_if(KindsOfOperations.begin(), KindsOfOperations.end(),
      [operation](const auto& entry) { return entry.first == operation; });
    gsl_Assert(kind != KindsOfOperations.end());
    return launcher::LaunchFailure{toldLines(core::describeFileSystemError(ex, operation)), logFolder, kind->second};
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "The game stopped: " << core::describe(ex);
    return launcher::LaunchFailure{toldLines(ex.what()), logFolder};
  }
  // Nothing failed, so the launcher gets no failure.
  return std::nullopt;
}

std::optional<launcher::LaunchFailure> runGame(
  const std::string& language, const std::string& gameflowId, bool borderless)
{
  const auto engineDataDir = findEngineDataDir();
  const auto userDataDir = findUserDataDir();
  // Both folders must be present; without them no engine is built.
  if(!engineDataDir.has_value() || !userDataDir.has_value())
  {
    const std::string reason = "The engine data folder or the user-data folder has gone";
    BOOST_LOG_TRIVIAL(error) << "Cannot run the game flow " << gameflowId << ": " << reason;
    // The user-data folder, when found, still serves as the log folder; otherwise an empty path
    // does.
    return launcher::LaunchFailure{
      reason, userDataDir.value_or(std::filesystem::path{}), launcher::LaunchFailure::Kind::GameNotStarted};
  }

  return runEngine(
    *userDataDir, *engineDataDir, language, gameflowId, borderless,
    [](const std::filesystem::path& gameflowDir) { return std::make_unique<ScriptEngine>(gameflowDir); },
    [](Engine& engine)
    {
      // The host only borrows the engine for this drive call.
      EngineHost host{engine};
      driveGameflow(*ScriptEngine::getGameflow(), host);
    });
}

std::optional<launcher::LaunchFailure> runEngine(const std::filesystem::path& userDataDir,
  const std::filesystem::path& engineDataDir, const std::string& language, const std::string& gameflowId,
  bool borderless, const GameflowScriptFactory& startScript, const std::function<void(Engine&)>& drive)
{
  std::vector<std::string> notices;
  // Set once the Engine constructor returned, so a failure can be sorted as coming before or after
  // the start.
  bool started = false;
  auto failure = catchDataErrors(userDataDir,
    [&]()
    {
      Engine engine{userDataDir, engineDataDir, language, gameflowId, {1280, 800}, borderless, startScript};
      started = true;
      // the player is told when what the run changed cannot be kept
      const auto writeConfiguration = [&engine, &notices]()
      {
        // those of the start and those the run added
        notices = engine.getNotices();
        // A failed write adds its message after the engine's notices.
        if(auto failed = engine.writeConfiguration(); failed.has_value())
          notices.emplace_back(std::move(*failed));
      };
      try
      {
        drive(engine);
      }
      catch(const gsl_lite::fail_fast&)
      {
        // A contract failure leaves config.yaml as it was, and the exception passes through
        // catchDataErrors as well.
        notices = engine.getNotices();
        engine.keepConfigurationFile();
        throw;
      }
      catch(...)
      {
        // Any other failure still writes the configuration before catchDataErrors turns it into a
        // failure.
        writeConfiguration();
        throw;
      }
      // Written while the engine is still alive; it is destroyed when the lambda returns.
      writeConfiguration();
    });
  // a failure while the engine was built (the game flow's script, its game files, the window) kept the game from
  // starting at all
  if(failure.has_value() && !started && failure->kind == launcher::LaunchFailure::Kind::GameStopped)
    failure->kind = launcher::LaunchFailure::Kind::GameNotStarted;
  // an engine that failed to start after it read the configuration has kept what it found on disk
  if(notices.empty())
    notices = shared::readPendingNotices(userDataDir);
  // When neither the engine nor the pending-notices file had any notices, the failure, or nothing,
  // goes back unchanged.
  if(notices.empty())
    return failure;

  // Notices turn a clean run into a SettingsNotUsed failure, or are appended after a blank line to
  // the existing failure's reason.
  const std::string told = shared::noticesText(notices);
  if(!failure.has_value())
    return launcher::LaunchFailure{told, userDataDir, launcher::LaunchFailure::Kind::SettingsNotUsed};
  failure->reason += "\n\n" + told;
  return failure;
}
} // namespace engine::script
