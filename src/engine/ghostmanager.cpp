/*
 * Drives one level run's ghosts for the frame loop. The constructor starts the recorder in step
 * with the world's ghost frame counter. replayTick poses the shared replay model from the
 * recorder's next kept frame. recordTick encodes the player's frame once for the co-op client,
 * appends it to the recording and advances the counter. askGhostSave runs its own draw loop around
 * a message box until it is answered or the window closes, and keep gathers the run's metadata for
 * the recorder.
 */
#include "ghostmanager.h"

#include "core/i18n.h"
#include "core/logging.h"
#include "engine/ghosting/ghostmeta.h"
#include "engine/world/room.h"
#include "network/wispencoopclient.h"
#include "ui/widgets/messagebox.h"

#include <stdexcept>

namespace engine
{
// The recorder gets the world's current ghost frame, so a run loaded from a savegame resumes
// recording and replay at the saved tick rather than at zero.
GhostManager::GhostManager(const std::filesystem::path& recordingPath, const GhostLevel& world, const bool recording)
    : m_model{std::make_shared<ghosting::GhostModel>()}, m_recorder{recordingPath, world.getGhostFrame(), recording}
{
}

GhostManager::~GhostManager() = default;

void GhostManager::setRemoteNamesVisible(const bool visible)
{
  for(const auto& [id, model] : m_remoteGhosts)
  {
    // Entries may hold a null model; they have no labels to toggle.
    if(model == nullptr)
      continue;
    for(const auto& child : model->getChildren())
      child->setVisible(visible);
  }
}

void GhostManager::replayTick(const GhostLevel& world)
{
  if(!m_recorder.hasReplay())
    return;

  const auto frame = m_recorder.nextReplayFrame();
  try
  {
    m_model->apply(world, frame);
  }
  catch(const std::out_of_range& ex)
  {
    // apply throws out_of_range for a frame the level cannot show. The replay is then ended for
    // good, and the model is reset with the empty frame, the same one nextReplayFrame returns once
    // a replay has run out.
    BOOST_LOG_TRIVIAL(warning) << "Ending the ghost replay of " << m_recorder.getKeptPath()
                               << ": a frame the level cannot show (" << ex.what() << ")";
    m_recorder.stopReplay();
    m_model->apply(world, ghosting::GhostFrame{});
  }
  // Runs on both paths, so the model is hung under the visible room on every tick that has a
  // replay.
  ghosting::attachToVisibleRoom(world.getRooms(), m_model);
}

void GhostManager::recordTick(
  GhostLevel& world, const ghosting::GhostFrame& playerFrame, network::WispenCoopClient& client)
{
  // Emptying the reused stream first limits each tick's bytes to one frame; without it the client
  // would be sent every earlier frame as well.
  m_frameStream.str({});
  playerFrame.write(m_frameStream);
  const auto bytes = m_frameStream.view();
  m_frameBytes.assign(bytes.begin(), bytes.end());
  client.sendState(m_frameBytes);

  // Recording before counting keeps the recorder's frame count equal to the world's ghost frame
  // counter.
  m_recorder.record(playerFrame);
  world.nextGhostFrame();
}

bool GhostManager::askGhostSave(GhostSaveScreen& screen, const GhostLevel& world)
{
  ui::widgets::MessageBox box{core::gettext("Save recorded ghost?")};
  // The answer starts at No, so confirming without a flip keeps nothing.
  box.setConfirmed(false);

  screen.resetTimer();
  while(!screen.shouldClose())
  {
    if(!screen.preFrame())
      continue;

    const bool tick = screen.updateTimer();
    if(tick)
    {
      // Input is read only on ticks, after updateTimer has refreshed the input handler; either
      // direction flips the two-way answer.
      if(screen.hasDebouncedAction(hid::Action::MenuLeft) || screen.hasDebouncedAction(hid::Action::MenuRight))
        box.setConfirmed(!box.isConfirmed());
      box.update(true);
    }
    screen.draw(box, tick);

    if(tick && screen.hasDebouncedAction(hid::Action::Action))
      return box.isConfirmed() && keep(world);
  }
  // A closing window leaves the recording unkept, and the destructor then removes it.
  return false;
}

bool GhostManager::keep(const GhostLevel& world)
{
  ghosting::GhostMeta meta;
  meta.duration = world.getGhostFrame();
  meta.level = world.getLevelFilename().stem();
  meta.gameflow = world.getGameflowId();
  meta.finishState = ghosting::getFinishState(world.levelFinished(), world.getPlayerHealth());
  return m_recorder.keep(meta);
}
} // namespace engine
