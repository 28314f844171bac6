// The soundtrack archive: where it comes from, when it is missing, and unpacking it into the game flows' data.
#pragma once

#include "launcher/importui.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher
{
// The one archive of soundtrack files that serves every game flow.
inline constexpr const char* SoundtrackArchiveUrl = "https://downloads.queltengine.org/queltengine-audio-qx1.zip";

// The downloaded archive's name in user-data folder/"data"; it is kept and
// reused by later requests.
inline constexpr const char* SoundtrackArchiveName = "tracks.zip";

// The built-in game flows whose data folders receive the soundtrack, in order.
inline constexpr std::array<std::string_view, 4> SoundtrackGameflowIds{
  "qx1", "qx1demo-part1", "qx1demo-part2", "qx1sq"};

// Whether the soundtrack of the game flow is missing: its data folder has no
// "AUDIO/002.ogg".
[[nodiscard]] bool isSoundtrackMissing(const std::filesystem::path& userDataDir, const std::string& gameflowId);

// Unpacks the archive into the folder "AUDIO" of every existing data folder of
// SoundtrackGameflowIds, with the archive's own layout below "AUDIO", then
// shows "Soundtrack Downloaded" (or the warning "Soundtrack Not Installed"
// when no folder received a file). Each folder's new "AUDIO" is built beside
// it (the archive's files, then the old folder's other files) and renamed
// into place in one step only when the whole archive was read, so a failure
// leaves "AUDIO" as it was. A file that is no archive is reported
// ("Extraction Error") and deleted, so the next request downloads it afresh;
// a damaged archive or a folder that cannot be created is reported the same
// way. Entry names that would leave "AUDIO" are logged and skipped.
// Requires a user-data folder.
void extractSoundtrackZip(ImportUi& ui, const std::filesystem::path& archiveFile);
} // namespace launcher
