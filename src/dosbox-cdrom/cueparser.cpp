/*
 * Turns a cue sheet into CueTrack records. parseCueSheet opens the file and pulls bounded lines
 * from readLine, and CueSheetParser::handle matches each one against the shared CuePatterns in a
 * fixed order. FILE lines set the current file and type, which each later TRACK copies. INDEX and
 * PREGAP lines change the open track, and a track joins the list when the next TRACK starts or the
 * sheet ends. An unknown or overlong line ends the parse with an empty list, while lines that do
 * not fit together throw.
 */
#include "dosbox-cdrom/cueparser.h"

#include "core/logging.h"
#include "core/regularfile.h"

#include <boost/throw_exception.hpp>
#include <charconv>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace image
{
namespace
{
// The line kinds in the order they are tried; the first whole match decides.
struct CuePatterns
{
  static constexpr auto Flags = std::regex::ECMAScript | std::regex::icase;

  std::regex trackAudio{R"re(\s*TRACK\s+(\d+)\s+AUDIO\s*)re", Flags};
  std::regex trackData{R"re(\s*TRACK\s+(\d+)\s+MODE([12])/(\d+)\s*)re", Flags};
  // The leading 0* drops zeros, so "INDEX 01" gives 1, and "INDEX 00" backtracks to leave one 0
  // for the digits and gives 0.
  std::regex index{R"re(\s*INDEX\s+0*(\d+)\s+(.+?)\s*)re", Flags};
  // Tried before fileBare, so a quoted name may hold spaces and loses its quotes. In fileBare the
  // greedy first group leaves only the text after the last whitespace run as the type.
  std::regex fileQuoted{R"re(\s*FILE\s+"(.+)"\s+(.+)\s*)re", Flags};
  std::regex fileBare{R"re(\s*FILE\s+(.+)\s+(.+)\s*)re", Flags};
  std::regex pregap{R"re(\s*PREGAP\s+(.+?)\s*)re", Flags};
  // The whole group is optional, so an empty or whitespace-only line also matches and is skipped.
  std::regex ignored{
    R"re(\s*((CATALOG|CDTEXTFILE|FLAGS|ISRC|PERFORMER|POSTGAP|REM|SONGWRITER|TITLE)\s+.+)?\s*)re", Flags};
  std::regex timeCode{R"re((\d+):(\d+):(\d+))re", std::regex::ECMAScript};
};

// Compiled once per process, on first use.
const CuePatterns& patterns()
{
  static const CuePatterns instance;
  return instance;
}

enum class LineStatus
{
  Line,
  End,
  TooLong,
};

// The next line without its line feed and a carriage return before it. Stops
// reading a line once it is too long, so a binary file costs no more memory
// than one line.
LineStatus readLine(std::streambuf& in, std::string& line)
{
  line.clear();
  bool first = true;
  while(true)
  {
    const auto c = in.sbumpc();
    if(c == std::char_traits<char>::eof())
    {
      // End of stream before any character means nothing is left. End of stream after some
      // characters returns that last line, which had no line feed.
      if(first)
        return LineStatus::End;
      break;
    }
    first = false;
    if(c == '\n')
      break;
    // The size is checked before each push, so up to MaxCueLineLength + 1 characters are held. A
    // 1024-character line ending in "\r\n" keeps the carriage return as its 1025th character and
    // passes once it is stripped; 1025 characters without one give TooLong after the loop.
    if(line.size() > MaxCueLineLength)
      return LineStatus::TooLong;
    line.push_back(static_cast<char>(c));
  }
  if(!line.empty() && line.back() == '\r')
    line.pop_back();
  return line.size() > MaxCueLineLength ? LineStatus::TooLong : LineStatus::Line;
}

class CueSheetParser
{
public:
  explicit CueSheetParser(std::filesystem::path cueSheet) : m_cueSheet{std::move(cueSheet)}
  {
  }

  // False when the line is of no known kind.
  [[nodiscard]] bool handle(const std::string& line)
  {
    // Counted first, so where() and the messages below name the line being handled.
    ++m_lineNumber;
    const auto& p = patterns();
    std::smatch match;
    if(std::regex_match(line, match, p.trackAudio))
    {
      startTrack(number(match.str(1)), true, false, 2352);
      return true;
    }
    if(std::regex_match(line, match, p.trackData))
    {
      startTrack(number(match.str(1)), false, match.str(2) == "2", number(match.str(3)));
      return true;
    }
    if(std::regex_match(line, match, p.index))
    {
      // An INDEX whose position is no m:s:f time code falls through to the later patterns, none of
      // which match it, so it ends as an unhandled line.
      if(const auto frame = timeCode(match.str(2)); frame.has_value())
      {
        const auto index = number(match.str(1));
        BOOST_LOG_TRIVIAL(debug) << "Index command: index=" << index << ", frame=" << *frame;
        requireTrack("INDEX");
        // Index 0 is the pregap start. Every other number overwrites start, so among several
        // nonzero indices the last one wins.
        if(index == 0)
          m_track->pregapStart = *frame;
        else
          m_track->start = *frame;
        return true;
      }
    }
    if(std::regex_match(line, match, p.fileQuoted) || std::regex_match(line, match, p.fileBare))
    {
      const auto name = match.str(1);
      BOOST_LOG_TRIVIAL(debug) << "File command: filename=" << name << ", type=" << match.str(2);
      // An absolute name replaces the sheet's folder, as std::filesystem::path's operator/ does.
      m_currentFile = m_cueSheet.parent_path() / std::filesystem::path{name};
      m_currentFiletype = match.str(2);
      return true;
    }
    if(std::regex_match(line, match, p.pregap))
    {
      if(const auto frames = timeCode(match.str(1)); frames.has_value())
      {
        BOOST_LOG_TRIVIAL(debug) << "Pregap command: pregap=" << *frames;
        requireTrack("PREGAP");
        m_track->pregap = *frames;
        return true;
      }
    }
    if(std::regex_match(line, p.ignored))
    {
      BOOST_LOG_TRIVIAL(debug) << "Ignored line: " << line;
      return true;
    }
    BOOST_LOG_TRIVIAL(error) << "Unhandled line " << line << " (line " << m_lineNumber << " of " << m_cueSheet << ")";
    return false;
  }

  void rejectLongLine()
  {
    ++m_lineNumber;
    BOOST_LOG_TRIVIAL(error) << "Unhandled line longer than " << MaxCueLineLength << " characters (line "
                             << m_lineNumber << " of " << m_cueSheet << ")";
  }

  [[nodiscard]] std::vector<CueTrack> finish()
  {
    completeTrack();
    return std::move(m_tracks);
  }

  [[nodiscard]] std::string where() const
  {
    std::ostringstream text;
    text << "cue sheet " << m_cueSheet << ", line " << m_lineNumber;
    return text.str();
  }

private:
  void startTrack(std::uint64_t trackNumber, bool audio, bool mode2, std::uint64_t sectorSize)
  {
    BOOST_LOG_TRIVIAL(debug) << "Track command: index=" << trackNumber << ", mode2=" << mode2
                             << ", sectorSize=" << sectorSize << ", audio=" << audio;
    completeTrack();
    // The file and type are copied now, so a FILE line after this TRACK affects only later tracks.
    // Start, pregapStart and pregap stay 0 until INDEX or PREGAP lines set them.
    m_track = CueTrack{trackNumber, audio, mode2, sectorSize, 0, 0, m_currentFile, m_currentFiletype, 0};
  }

  void completeTrack()
  {
    if(!m_track.has_value())
      return;
    // The check runs when the track is completed, so the error names the line of the next TRACK or
    // the sheet's last line, not the track's own line.
    if(m_currentFile.empty() || m_currentFiletype.empty())
      BOOST_THROW_EXCEPTION(
        std::runtime_error{where() + ": track " + std::to_string(m_track->number) + " has no FILE line before it"});
    m_tracks.push_back(*m_track);
    m_track.reset();
  }

  void requireTrack(const char* command) const
  {
    if(!m_track.has_value())
      BOOST_THROW_EXCEPTION(std::runtime_error{where() + ": " + command + " before the first TRACK"});
  }

  // A decimal number of at most 32 bits.
  [[nodiscard]] std::uint64_t number(const std::string& digits) const
  {
    // Parsing into 32 bits makes from_chars report result_out_of_range for larger values. Widening
    // on return keeps the arithmetic in timeCode from overflowing.
    std::uint32_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value);
    if(result.ec == std::errc::result_out_of_range)
      BOOST_THROW_EXCEPTION(std::runtime_error{where() + ": number " + digits + " does not fit in 32 bits"});
    if(result.ec != std::errc{} || result.ptr != end)
      BOOST_THROW_EXCEPTION(std::runtime_error{where() + ": " + digits + " is no number"});
    return value;
  }

  // minutes:seconds:frames as frames; none when the text is no time code.
  [[nodiscard]] std::optional<std::uint64_t> timeCode(const std::string& text) const
  {
    std::smatch match;
    if(!std::regex_match(text, match, patterns().timeCode))
      return std::nullopt;
    // Example: "01:02:03" gives (1 * 60 + 2) * 75 + 3 = 4653 frames. Each part is below 2^32, so
    // the result stays far below 2^64 until the range check.
    const auto frames = (number(match.str(1)) * 60 + number(match.str(2))) * 75 + number(match.str(3));
    if(frames > std::numeric_limits<std::uint32_t>::max())
      BOOST_THROW_EXCEPTION(std::runtime_error{where() + ": time code " + text + " does not fit in 32 bits"});
    return frames;
  }

  std::filesystem::path m_cueSheet;
  std::size_t m_lineNumber = 0;
  std::filesystem::path m_currentFile;
  std::string m_currentFiletype;
  std::optional<CueTrack> m_track;
  std::vector<CueTrack> m_tracks;
};
} // namespace

std::vector<CueTrack> parseCueSheet(const std::filesystem::path& cueSheet)
{
  // a named pipe under the name is told, never waited on
  std::unique_ptr<std::istream> opened;
  try
  {
    opened = core::openRegularFileStream(cueSheet, core::Links::Followed);
  }
  catch(const core::FileError& e)
  {
    BOOST_LOG_TRIVIAL(error) << e.what();
    return {};
  }
  auto& file = *opened;

  CueSheetParser parser{cueSheet};
  std::string line;
  while(true)
  {
    switch(readLine(*file.rdbuf(), line))
    {
    case LineStatus::End:
      return parser.finish();
    case LineStatus::TooLong:
      parser.rejectLongLine();
      return {};
    case LineStatus::Line:
      if(!parser.handle(line))
        return {};
      break;
    }
  }
}
} // namespace image
