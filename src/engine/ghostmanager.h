// The ghosts of one level run: the recording of the player's run, the replay of the level's kept recording, the
// co-op players' ghosts and the question whether to keep the new recording.
//
// Per level run the frame loop drives it like this:
//
//   with display.ghost on: create_directories(ghost folder); // user data / "ghosts" / game-flow id
//   GhostManager ghosts{ghost folder / (level stem + ".rec"), world, display.ghost || the ghost folder is there};
//   network::WispenCoopClient client{gameflowId, level stem}; client.start();
//   every pass, first:    ghosts.setReplayVisible(display.ghost);
//                         updateRemoteGhosts(world, ghosts, client);
//                         ghosts.setRemoteNamesVisible(display.showCoopNames);
//   every tick the world ticks on:
//                         ghosts.replayTick(world);  world.gameTick(...);
//                         ghosts.recordTick(world, player.getGhostFrame(), client);
//   leaving the level with display.ghost on (finished level after the statistics, or a menu result that goes to the
//   title, exits, restarts or loads):  ghosts.askGhostSave(screen, world);
//   destroy the level loop, the client, then the manager (which removes a recording that was not kept).
#pragma once

#include "core/units.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/ghosting/ghostrecorder.h"
#include "hid/actions.h"

#include <cstdint>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gl
{
class Font;
}

namespace network
{
class WispenCoopClient;
}

namespace ui::widgets
{
class MessageBox;
}

namespace engine
{
// What a level run's ghosts need of its world. The world implements it; main thread only.
class GhostLevel : public ghosting::GhostWorld
{
public:
  [[nodiscard]] virtual const std::vector<world::Room>& getRooms() const = 0;
  // Frames recorded since the level started; saved with the world.
  [[nodiscard]] virtual core::Frame getGhostFrame() const = 0;
  // Counts one more recorded frame.
  virtual void nextGhostFrame() = 0;
  [[nodiscard]] virtual const std::filesystem::path& getLevelFilename() const = 0;
  [[nodiscard]] virtual bool levelFinished() const = 0;
  [[nodiscard]] virtual core::Health getPlayerHealth() const = 0;
  [[nodiscard]] virtual const std::string& getGameflowId() const = 0;
  // The presenter's font of the co-op players' name labels ("Roboto-Regular.ttf").
  [[nodiscard]] virtual gl::Font& getGhostNameFont() const = 0;
};

// The screen of the keep question: the level's picture with the question box over it. The level loop implements it
// with the presenter, the engine's frame timer and input handler and the world's camera controller.
class GhostSaveScreen
{
public:
  virtual ~GhostSaveScreen() = default;

  // Restarts the frame timer so that the next pass is a tick.
  virtual void resetTimer() = 0;
  // Polls the window's events; true once the window should close.
  virtual bool shouldClose() = 0;
  // Prepares a pass; false when there is nothing to draw (a minimised window).
  virtual bool preFrame() = 0;
  // Advances the frame timer; on a tick it also updates the input handler. Returns whether this pass is a tick.
  virtual bool updateTimer() = 0;
  [[nodiscard]] virtual bool hasDebouncedAction(hid::Action action) const = 0;
  // Draws the level (updating the camera on a tick) and the box centred over it, then shows the frame.
  virtual void draw(const ui::widgets::MessageBox& box, bool tick) = 0;
};

// One per level run; neither copied nor moved. Main thread only; needs the GL context.
class GhostManager final
{
public:
  // Starts the recording at recordingPath when recording (the "Ghost" setting is on, or the ghost folder is there) and
  // the replay of the kept recording beside it, both in step with the world's ghost frame counter (see
  // ghosting::GhostRecorder).
  GhostManager(const std::filesystem::path& recordingPath, const GhostLevel& world, bool recording);
  ~GhostManager();
  GhostManager(const GhostManager&) = delete;
  GhostManager& operator=(const GhostManager&) = delete;
  GhostManager(GhostManager&&) = delete;
  GhostManager& operator=(GhostManager&&) = delete;

  // every pass

  // The replay ghost follows the display setting "ghost".
  void setReplayVisible(bool visible) noexcept
  {
    m_model->setVisible(visible);
  }
  // Shows or hides the name labels of every co-op ghost (display setting "showCoopNames").
  void setRemoteNamesVisible(bool visible);

  // every tick the world ticks on

  // Before the world's game tick: poses the replay ghost from the next kept frame and hangs it under its room. A
  // frame the level cannot show (a mesh number outside its meshes) ends the replay with a warning.
  void replayTick(const GhostLevel& world);
  // After the world's game tick: sends the player's frame to the co-op client, records it and counts it.
  void recordTick(GhostLevel& world, const ghosting::GhostFrame& playerFrame, network::WispenCoopClient& client);

  // leaving the level

  // Asks "Save recorded ghost?" (answer "No" first; MenuLeft or MenuRight flip it, Action on a tick confirms) and
  // keeps the recording on "Yes". The world does not tick meanwhile; a closing window ends the question unanswered.
  // Returns whether the recording was kept.
  bool askGhostSave(GhostSaveScreen& screen, const GhostLevel& world);
  // Keeps the recording as the level's replay with its metadata and package; false when that failed (logged) or
  // this copy does not hold the user-data folder (getRecorder().keepingLeftToTheHolder(), for the caller to tell).
  bool keep(const GhostLevel& world);

  [[nodiscard]] const ghosting::GhostRecorder& getRecorder() const noexcept
  {
    return m_recorder;
  }

  // The replay ghost; never null.
  const gsl_lite::not_null<std::shared_ptr<ghosting::GhostModel>> m_model;
  // The co-op players' ghosts by the server's ghost id; filled and pruned by updateRemoteGhosts only.
  std::map<std::uint64_t, std::shared_ptr<ghosting::GhostModel>> m_remoteGhosts;
  // The last record taken of a co-op player and whether it was refused.
  struct RemoteRecord
  {
    std::vector<std::uint8_t> bytes;
    bool refused = false;
  };
  // The last records by the server's ghost id; filled and pruned by updateRemoteGhosts only.
  std::map<std::uint64_t, RemoteRecord> m_remoteRecords;
  // The id the next pass of updateRemoteGhosts starts at: the first whose merge had to wait, else 0.
  std::uint64_t m_remoteResumeId = 0;

private:
  ghosting::GhostRecorder m_recorder;
  // the encoded player frame of a tick, reused
  std::ostringstream m_frameStream;
  std::vector<std::uint8_t> m_frameBytes;
};
} // namespace engine
