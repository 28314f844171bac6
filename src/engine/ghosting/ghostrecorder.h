// The recording and replay files of one level run.
#pragma once

#include "core/temporaryfile.h"
#include "core/units.h"
#include "ghostframe.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string_view>

namespace engine::ghosting
{
struct GhostMeta;

// The most frames a level run's recording may hold before play: ten hours of ticks. A recording resumed from a
// savegame starts with that many frames, so a larger count (a damaged or edited savegame) would fill the disk.
inline constexpr core::Frame MaxResumedGhostFrames{30 * 60 * 60 * 10};

// Records a level run and replays the level's kept "<level>.bin", one frame per logic tick, and turns the recording
// into the kept one on request. Invariant: the recording holds exactly as many frames as the world has counted (its
// ghost frame counter), and the replay stands at that frame of the kept recording, so a loaded savegame resumes both
// at the saved tick. A recording that is not kept is removed with the object. Main thread only; neither copied nor
// moved.
//
// The recording lives under a name of this recorder's own beside the kept one,
// "<level>.rec.queltengine-<process id>-<n>.tmp" (see core::TemporaryFile), so that two copies of the game playing the same level never write, truncate or remove
// each other's recording; only keeping it renames it to "<level>.bin". A copy that does not hold the user-data
// folder (serialization::settingsFilesLeftAsTheyAre) records too, but keeps nothing: the folder's kept recordings
// are the holder's. The game's own ghost files are never read or written through a link, and a named pipe under
// their names is never waited on.
class GhostRecorder final
{
public:
  // Starts a recording of its own for recordingPath ("<level>.rec") when recording (without it, as with the "Ghost"
  // setting off and no ghost folder, nothing is created or removed in the folder) and opens the ".bin" beside it for
  // replay when it is a regular file of the current version (anything else there, a link or a named pipe, is logged
  // and not read).
  // Then copies recordedFrames frames (at most MaxResumedGhostFrames) into the recording: the replay's first frames
  // (which the replay thereby skips), or empty frames without a replay. A recording that cannot be created or
  // written loses its frames (logged). The holder of the folder first removes the recordings of this level that runs
  // which no longer run left behind. A failed status query of the ".bin" other than its absence throws
  // std::filesystem::filesystem_error.
  GhostRecorder(const std::filesystem::path& recordingPath, core::Frame recordedFrames, bool recording);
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

  // Makes the recording the level's kept one: closes both files, renames the recording over the ".bin" and writes
  // the metadata and the package beside it. On a failure the previous kept recording stays as it was, the failure is
  // logged at error severity and false is returned; the run goes on either way. Refused (false, nothing touched) in
  // a copy that does not hold the folder, and when an entry of a kept file's name is no regular file (a link).
  bool keep(const GhostMeta& meta);

  // Whether keep refused because this copy does not hold the user-data folder.
  [[nodiscard]] bool keepingLeftToTheHolder() const noexcept
  {
    return m_leftToTheHolder;
  }

  // The recording's own name; empty when none could be created or after it was kept.
  [[nodiscard]] const std::filesystem::path& getRecordingPath() const noexcept
  {
    return m_writerFilepath;
  }
  [[nodiscard]] const std::filesystem::path& getKeptPath() const noexcept
  {
    return m_readerFilepath;
  }

private:
  // Appends the encoded frames; a failed write ends the recording (logged).
  void append(std::string_view bytes);

  std::filesystem::path m_readerFilepath;
  std::unique_ptr<std::istream> m_reader;
  std::filesystem::path m_writerFilepath;
  std::unique_ptr<core::TemporaryFile> m_writer;
  // one frame encoded, reused
  std::ostringstream m_frameStream;
  // whether this copy keeps nothing: it does not hold the user-data folder
  bool m_mayKeep = true;
  bool m_leftToTheHolder = false;
};
} // namespace engine::ghosting
