// The per-level part of the frame loops: the open ring menu (inventory or game over), the debug keys, the level's
// fade-in, the player's death countdown, the drawing of one frame and the menu's result as a loop result.
#pragma once

#include "engine/levelloopresult.h"
#include "loopmenuworld.h"
#include "menu/menudisplay.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hid
{
class InputHandler;
}

namespace engine
{
class Engine;

// What the loops need of savegames: whether a savegame is there, and the quick save.
class SavegameAccess
{
public:
  virtual ~SavegameAccess() = default;
  // Whether the savegame of the slot (empty: the quick save) can be loaded.
  [[nodiscard]] virtual bool hasSavegame(const std::optional<std::size_t>& slot) const = 0;
  // Writes the world as the quick save.
  virtual void quickSave(world::World& world) = 0;
};

// What the player is told of a save that a fault of the program stopped.
inline constexpr std::string_view InternalSaveFault =
  "The game was not saved: an internal error occurred; see the log.";

// What the player is told of a save that was refused or failed: that the game was not saved, and why
// (SavegameSaveError, std::filesystem::filesystem_error); any other failure, such as a failed contract, is a fault of
// the program: logged as one with its throw site, and told as InternalSaveFault.
[[nodiscard]] std::string describeRefusedSave(const std::exception& failure);

// The engine's savegame folder. A savegame whose "meta" cannot be read counts as absent and a quick save that
// fails or is refused is told over the game (Engine::tellNotKept): neither ends the game.
class EngineSavegames final : public SavegameAccess
{
public:
  explicit EngineSavegames(Engine& engine) : m_engine{engine}
  {
  }
  [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override;
  void quickSave(world::World& world) override;

private:
  Engine& m_engine;
};

// The death countdown: ticks since the player character died. The game-over ring opens at the 300th tick, or from
// the 60th on as soon as any action is held.
class DeathCountdown final
{
public:
  static constexpr int ActionTicks = 60;
  static constexpr int WaitTicks = 300;

  // One tick while dead; true when the game-over ring is to open now.
  [[nodiscard]] bool tick(bool anyActionHeld) noexcept
  {
    ++m_ticks;
    if(m_ticks < ActionTicks)
      return false;
    return m_ticks >= WaitTicks || anyActionHeld;
  }

private:
  int m_ticks = 0;
};

// The camera's per-tick step, for worlds with a player character.
void updateCamera(world::World& world);

// Whether any input action is held in the current input state.
[[nodiscard]] bool anyActionHeld(const hid::InputHandler& input);

// The loop result that an in-level or game-over ring's result leaves the level with (slot: the ring's chosen
// savegame slot): to the title, exit, restart, or a load of a slot that has a savegame; empty otherwise. A new
// game, the home and a level selection cannot come from these rings: std::runtime_error "unexpected menu result".
[[nodiscard]] std::optional<LevelLoopResultWithIndex> mapRingResult(
  menu::MenuResult result, const std::optional<std::size_t>& slot, const SavegameAccess& savegames);

// The Load key: the quick save loads when Load was pressed, no-loads is off and a quick save is there; with
// no-loads on the player hears "no" (playNo).
[[nodiscard]] std::optional<LevelLoopResultWithIndex> mapLoadKey(
  bool loadPressed, bool noLoads, const SavegameAccess& savegames, const std::function<void()>& playNo);

// The ring's result (mapRingResult) or, when it does not leave the level, the Load key (mapLoadKey).
// beforeLeavingThroughRing (may be empty) runs before a result that the ring itself leaves the level with (the
// keep-the-ghost question), not before the Load key's.
[[nodiscard]] std::optional<LevelLoopResultWithIndex> mapLevelMenuResult(menu::MenuResult result,
  const std::optional<std::size_t>& slot, bool loadPressed, bool noLoads, const SavegameAccess& savegames,
  const std::function<void()>& playNo, const std::function<void()>& beforeLeavingThroughRing = {});

// The loop result that the title ring's result gives (slot and level: the ring's chosen savegame slot and level):
// a closed ring and exit leave the game, a new game starts the first level; the title, a restart, the home and a
// level selection pass on; a load of a slot that has a savegame loads it. Any other result (the ring still open, a
// slot without a savegame) leaves it to the Load key, which loads the quick save when there is one; else empty.
[[nodiscard]] std::optional<LevelLoopResultWithIndex> mapTitleMenuResult(menu::MenuResult result,
  const std::optional<std::size_t>& slot, std::size_t level, bool loadPressed, const SavegameAccess& savegames);

class LevelLoop final
{
public:
  // Fade-in and ammunition display lengths in ticks.
  static constexpr int FadeInTicks = 60;
  static constexpr int BugReportNoticeTicks = 150;

  LevelLoop(Engine& engine, world::World& world, bool hasHomeSequence);

  // The per-tick step in a level: debug keys, the open ring's step, counters.
  void updateMenu();
  // The per-tick step in a cutscene; false when the cinematic frames have run out.
  [[nodiscard]] bool updateCutscene();
  // The per-tick death step; true when it has just opened the game-over ring.
  [[nodiscard]] bool handleDeath();
  // Opens the inventory ring; allowSave offers "Save Game" on the passport. A level that has none of the models
  // of the rings' objects gets no ring: a warning is logged, false is returned and play goes on.
  bool openInventory(bool allowSave);
  [[nodiscard]] bool isMenuOpen() const noexcept
  {
    return m_menu != nullptr;
  }
  // The open ring's result as a loop result (mapLevelMenuResult); beforeLeavingThroughRing runs before a result
  // that the ring itself leaves the level with (the keep-the-ghost question), not before the Load key's.
  [[nodiscard]] std::optional<LevelLoopResultWithIndex> getMenuResultAsGameLoopResult(
    bool noLoads, const SavegameAccess& savegames, const std::function<void()>& beforeLeavingThroughRing);
  // The start of every tick, before anything of it reads the objects: they go back to the last tick's pose, which
  // the frames drawn since had moved part of the way to the next. So the tick reads them where the last tick left
  // them, however many frames were drawn since and at whatever point between two ticks. A pass without a tick does
  // not call it: its frame sets every pose anyway.
  void startTick() const;
  // One frame: the world between the last tick and the next, the open ring or the game's HUD, the fade-in, then the
  // swap. The objects keep the frame's poses until the next tick starts (startTick).
  void drawFrame(bool cutscene, float interpolation,
    const std::optional<std::chrono::steady_clock::time_point>& saveReminderDue);

  [[nodiscard]] LoopMenuWorld& getMenuWorld() noexcept
  {
    return m_menuWorld;
  }

private:
  void handleDebugInput();
  void advanceCounters();

  Engine& m_engine;
  world::World& m_world;
  LoopMenuWorld m_menuWorld;
  std::unique_ptr<menu::MenuDisplay> m_menu;
  // the storage of the darkened backdrop behind the open ring, a batch of its own beside the frame's
  std::shared_ptr<ui::UiDrawCache> m_backdropDrawCache;
  std::filesystem::path m_userDataPath;
  int m_fadeInTicks = 0;
  DeathCountdown m_death;
  // shared with a bug report's picture, written at a later swap, which starts the notice once all of the report is
  // written (and shows nothing once the loop has gone)
  std::shared_ptr<int> m_bugReportNoticeTicks = std::make_shared<int>(0);
  int m_ammoDisplayTicks = 0;
};
} // namespace engine
