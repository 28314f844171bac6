/*
 * Small helpers: check for a required file, rewrite text marker characters as fixed byte sequences
 * and back, and format a play time for display.
 */
#include "helpers.h"

#include "core/filefailure.h"
#include "core/logging.h"

#include <array>
#include <boost/format.hpp>
#include <boost/throw_exception.hpp>
#include <libintl.h>
#include <stdexcept>

namespace util
{
std::filesystem::path ensureFileExists(const std::filesystem::path& path)
{
  // An empty path fails without touching the file system; a directory or other non-regular entry
  // fails as well.
  if(!path.empty() &&
     core::doing(core::FileOperation::Read, [&path] { return std::filesystem::is_regular_file(path); }))
    return path;

  // A path streams in its quoted form: double quotes, backslashes doubled.
  BOOST_LOG_TRIVIAL(fatal) << "Could not find required file " << path;
  // The failure is logged before the throw so that the path appears in the log even though the
  // exception text does not carry it.
  BOOST_THROW_EXCEPTION(std::runtime_error{"required file not found"});
}

std::string replaceUmlautMarkers(std::string_view text)
{
  struct Umlaut
  {
    char base;
    const char* utf8;
  };
  static constexpr std::array<Umlaut, 6> Umlauts{{
    {'A', "\xc3\x84"},
    {'O', "\xc3\x96"},
    {'U', "\xc3\x9c"},
    {'a', "\xc3\xa4"},
    {'o', "\xc3\xb6"},
    {'u', "\xc3\xbc"},
  }};

  std::string result;
  result.reserve(text.size() + text.size() / 2);
  // A tilde emits nothing by itself; it only marks the next character, so "~~a" resolves on the
  // second tilde.
  bool pendingTilde = false;
  for(const char c : text)
  {
    if(c == '~')
    {
      pendingTilde = true;
      continue;
    }
    if(pendingTilde)
    {
      pendingTilde = false;
      // A character after a tilde that is not in the table is kept as it is and the tilde is
      // dropped.
      const auto it = std::find_if(Umlauts.begin(), Umlauts.end(), [c](const Umlaut& u) { return u.base == c; });
      if(it != Umlauts.end())
      {
        result += it->utf8;
      }
      else
      {
        BOOST_LOG_TRIVIAL(warning) << "Cannot add umlaut dots to character " << c;
        result += c;
      }
      continue;
    }
    // An unmarked '=' is always replaced, so a literal '=' cannot pass through this function.
    if(c == '=')
      result += "\xc3\x9f";
    else
      result += c;
  }
  return result;
}

std::string toUmlautMarkers(std::string_view text)
{
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  for(const char c : text)
  {
    // The cast lets the byte values be compared as 0 ... 255 whatever the signedness of char;
    // other bytes, including those of multibyte sequences, are copied unchanged.
    switch(static_cast<unsigned char>(c))
    {
    case 0xC4:
      result += "~A";
      break;
    case 0xD6:
      result += "~O";
      break;
    case 0xDC:
      result += "~U";
      break;
    case 0xDF:
      result += "=";
      break;
    case 0xE4:
      result += "~a";
      break;
    case 0xF6:
      result += "~o";
      break;
    case 0xFC:
      result += "~u";
      break;
    default:
      result += c;
      break;
    }
  }
  return result;
}

std::string formatPlayTime(int32_t seconds)
{
  const auto s = static_cast<int64_t>(seconds);
  // Example: 125 gives "02:05"; 3725 gives "1:02:05" because from one hour on, the hours lead
  // without padding.
  if(s < 3600)
    return (boost::format(gettext("%1$02d:%2$02d")) % (s / 60) % (s % 60)).str();
  return (boost::format(gettext("%1%:%2$02d:%3$02d")) % (s / 3600) % (s / 60 % 60) % (s % 60)).str();
}
} // namespace util
