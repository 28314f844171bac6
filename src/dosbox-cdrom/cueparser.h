// Cue sheets: the text files that name a CD image's files and describe its tracks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace image
{
// One TRACK of a cue sheet. Positions are frames (CD sectors, 75 per
// second) from the start of the track's file.
struct CueTrack
{
  std::uint64_t number = 0;
  bool audio = false;
  bool mode2 = false;
  // Bytes per sector in the file: 2352 for AUDIO, else as written after MODE1/ or MODE2/.
  std::uint64_t sectorSize = 0;
  // INDEX 01 (or a later index) of the track.
  std::uint64_t start = 0;
  // INDEX 00; 0 without one.
  std::uint64_t pregapStart = 0;
  // The file of the last FILE line before the TRACK line, below the sheet's folder.
  std::filesystem::path filepath;
  // The type word of that FILE line as written; never interpreted.
  std::string filetype;
  // The PREGAP length; 0 without one.
  std::uint64_t pregap = 0;

  [[nodiscard]] bool operator==(const CueTrack&) const = default;
};

// The tracks of a cue sheet, in sheet order.
//
// An unreadable file, a line of no known kind or a line longer than
// MaxCueLineLength is logged at severity error and gives an empty list. A
// sheet whose lines are known but do not fit together (an INDEX or PREGAP
// before the first TRACK, a TRACK without a FILE) or a number beyond 32 bits
// throws std::runtime_error naming the sheet and the line.
[[nodiscard]] std::vector<CueTrack> parseCueSheet(const std::filesystem::path& cueSheet);

// Longer lines are no cue sheet's (and would cost the pattern matching dearly).
inline constexpr std::size_t MaxCueLineLength = 1024;
} // namespace image
