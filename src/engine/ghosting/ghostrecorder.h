// The recording and replay files of one level run.
#pragma once

#include "core/units.h"
#include "ghostframe.h"

#include <filesystem>
#include <iosfwd>
#include <memory>

namespace engine::ghosting
{
struct GhostMeta;

// The most frames a level run's recording may hold before play: ten hours of ticks. A recording resumed from a
// savegame starts with that many frames, so a larger count (a damaged or edited savegame) would fill the disk.
inline constexpr core::Frame MaxResumedGhostFrames{30 * 60 * 60 * 10};

// Records a level run into "<level>.rec" and replays the level's kept "<level>.bin", one frame per logic tick, and
// turns the recording into the kept one on request. Invariant: the recording holds exactly as many frames as the
// world has counted (its ghost frame counter), and the replay stands at that frame of the kept recording, so a
// loaded savegame resumes both at the saved tick. A recording that is not kept is removed with the object. Main
// thread only; neither copied nor moved.
class GhostRecorder final
{
public:
  // Starts "<level>.rec" afresh at recordingPath and opens the ".bin" beside it for replay when it is a regular file
  // of the current version. Then copies recordedFrames frames (at most MaxResumedGhostFrames) into the recording: the
  // replay's first frames (which the replay thereby skips), or empty frames without a replay. A failed status query
  // of the ".bin" other than its absence throws std::filesystem::filesystem_error.
  GhostRecorder(const std::filesystem::path& recordingPath, core::Frame recordedFrames);
  // Closes the recording and removes it unless it was kept.
  ~GhostRecorder();
  GhostRecorder(const GhostRecorder&) = delete;
  GhostRecorder& operator=(const GhostRecorder&) = delete;
  GhostRecorder(GhostRecorder&&) = delete;
  GhostRecorder& operator=(GhostRecorder&&) = delete;

  [[nodiscard]] bool hasReplay() const noexcept
  {
    return m_reader != nullptr;
  }
  // The next replayed frame; the empty frame without a replay or once it has run out.
  [[nodiscard]] GhostFrame nextReplayFrame();
  // Ends the replay (a frame it cannot show).
  void stopReplay() noexcept;

  // Appends the frame to the recording; a recording that was kept takes nothing more.
  void record(const GhostFrame& frame);

  // Makes the recording the level's kept one: closes both files, moves the ".rec" over the ".bin" and writes the
  // metadata and the package beside it. On a failure the previous kept recording stays as it was, the failure is
  // logged at error severity and false is returned; the run goes on either way.
  bool keep(const GhostMeta& meta);

  [[nodiscard]] const std::filesystem::path& getRecordingPath() const noexcept
  {
    return m_writerFilepath;
  }
  [[nodiscard]] const std::filesystem::path& getKeptPath() const noexcept
  {
    return m_readerFilepath;
  }

private:
  std::filesystem::path m_readerFilepath;
  std::unique_ptr<std::istream> m_reader;
  std::filesystem::path m_writerFilepath;
  std::unique_ptr<std::ostream> m_writer;
};
} // namespace engine::ghosting
