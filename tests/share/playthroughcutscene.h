// The cutscene the playthrough's game flow plays before its level: a first-generation cutscene level written by the
// test-world kit.
#pragma once

#include <filesystem>

namespace playthrough
{
inline constexpr const char* CutsceneFileName = "CUT1.PHD";
// How many cinematic frames the cutscene has: it plays one less ticks (the first frame is where it starts).
inline constexpr int CutsceneFrames = 120;

// Writes the cutscene into folder as CutsceneFileName.
void writeCutscene(const std::filesystem::path& folder);
} // namespace playthrough
