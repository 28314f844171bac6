/*
 * Runs the sound items of the level sequence on the presenter's sound engine: starting a game-flow
 * track in a slot, freeing a slot, or resetting the engine. Each run expects a presenter (a
 * contract violation otherwise) and ends with NextLevel and no index.
 */
#include "audioitems.h"

#include "audio/soundengine.h"
#include "audio/streamvoice.h"
#include "engine/engine.h"
#include "engine/presenter.h"
#include "gameflow.h"
#include "scriptengine.h"
#include "trackinfo.h"

#include <chrono>

namespace engine::script
{
bool AudioItem::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> AudioItem::getMissingFiles(const std::filesystem::path& /*assetDir*/) const
{
  return {};
}

PlayAudioSlot::PlayAudioSlot(size_t slot, QX1TrackId track) : m_slot{slot}, m_track{track}
{
}

LevelLoopResultWithIndex PlayAudioSlot::run(gsl_lite::not_null<Engine*> engine,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  // at() throws std::out_of_range for a track id that the game flow does not hold.
  const auto& track = ScriptEngine::getGameflow()->getTracks().at(m_track);
  gsl_Expects(track != nullptr && engine->getPresenter() != nullptr);
  const auto& soundEngine = engine->getPresenter()->getSoundEngine();
  // The slot is freed before the new stream is made and set into it.
  soundEngine->freeSlot(m_slot);
  const auto path = track->getFirstValidAlternative(engine->getAssetDataPath());
  const auto stream = soundEngine->createStream(path, std::chrono::milliseconds{0});
  // Looping is taken from the track and set before play starts.
  stream->setLooping(track->looping);
  soundEngine->setStream(m_slot, stream, path);
  stream->play();
  return {LevelLoopResult::NextLevel, std::nullopt};
}

StopAudioSlot::StopAudioSlot(size_t slot) : m_slot{slot}
{
}

LevelLoopResultWithIndex StopAudioSlot::run(gsl_lite::not_null<Engine*> engine,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  gsl_Expects(engine->getPresenter() != nullptr);
  engine->getPresenter()->getSoundEngine()->freeSlot(m_slot);
  return {LevelLoopResult::NextLevel, std::nullopt};
}

LevelLoopResultWithIndex ResetSoundEngine::run(gsl_lite::not_null<Engine*> engine,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  gsl_Expects(engine->getPresenter() != nullptr);
  engine->getPresenter()->getSoundEngine()->reset();
  return {LevelLoopResult::NextLevel, std::nullopt};
}
} // namespace engine::script
