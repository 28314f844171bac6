#include "noticewords.h"

#include "core/i18n.h"

#include <array>
#include <boost/format.hpp>
#include <regex>
#include <string>
#include <vector>

namespace engine
{
namespace
{
// What stands at a placeholder of a phrasing.
enum class Part : char
{
  // A name as core::quoted writes it: kept as it is.
  Quoted = 'Q',
  // A number or a system error text: kept as it is.
  Kept = 'K',
  // Words of the program's own, translated in turn (kept as they are when unknown).
  Words = 'W',
};

struct Phrasing
{
  // The English text with %1%, %2% ... in the order of parts.
  const char* english;
  // One Part letter for each placeholder.
  const char* parts;
};

// Every phrasing of the messages over the game and of their reasons. The first that matches a text is taken: words
// that end or wrap other words come before them.
constexpr std::array Phrasings{
  Phrasing{core::N_("The game was not saved: an internal error occurred (see the log)."), ""},
  Phrasing{core::N_("The game was not saved. %1%"), "W"},
  Phrasing{core::N_("The bug report was not saved. %1%"), "W"},
  Phrasing{core::N_("The screenshot was not saved. %1%"), "W"},
  Phrasing{core::N_("The bug report was saved without its screenshot. %1%"), "W"},
  Phrasing{core::N_("No ghost is recorded in this run. %1%"), "W"},
  Phrasing{core::N_("%1% is a symbolic link; savegames are never written through one, so it is left as it is"), "Q"},
  Phrasing{core::N_("%1% is a folder; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{core::N_("%1% is a named pipe; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{core::N_("%1% is a device; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{core::N_("%1% is a socket; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{core::N_("%1% holds the save that failed, and the file it held before could not be put back: it is kept "
                    "as %2% (%3%)"),
    "QQK"},
  Phrasing{core::N_("%1% holds the save that failed and could not be removed (%2%)"), "QK"},
  Phrasing{core::N_("Saves are not kept in %1%: another copy of the game is using the user-data folder, or its lock "
                    "could not be taken"),
    "Q"},
  Phrasing{core::N_("The folder %1% cannot be written: %2%"), "QK"},
  Phrasing{core::N_("The folder %1% cannot be made: %2%"), "QK"},
  Phrasing{core::N_("%1% (or %2%) cannot be used: %3%"), "QQK"},
  Phrasing{core::N_("%1% cannot be used: %2%"), "QK"},
  Phrasing{core::N_("%1% (or %2%) cannot be read: %3%"), "QQK"},
  Phrasing{core::N_("%1% cannot be read: %2%"), "QK"},
  Phrasing{core::N_("%1% (or %2%) cannot be written: %3%"), "QQK"},
  Phrasing{core::N_("%1% cannot be written: %2%"), "QK"},
  Phrasing{core::N_("%1% cannot be replaced: %2%"), "QK"},
  Phrasing{core::N_("%1% cannot be written."), "Q"},
};

// A name as core::quoted writes it: in double quotes, '"' and '\' escaped, a cut one followed by its size.
constexpr const char* QuotedPattern = R"(("(?:[^"\\]|\\.)*"(?:\.\.\. \(\d+ bytes\))?))";

struct CompiledPhrasing
{
  const Phrasing* phrasing;
  std::regex pattern;
};

std::string escaped(const std::string& literal)
{
  static const std::regex special{R"([.^$|()\[\]{}*+?\\])"};
  return std::regex_replace(literal, special, R"(\$&)");
}

std::vector<CompiledPhrasing> compile()
{
  static const std::regex placeholder{"%([1-9])%"};
  std::vector<CompiledPhrasing> compiled;
  for(const auto& phrasing : Phrasings)
  {
    const std::string english{phrasing.english};
    const std::string parts{phrasing.parts};
    std::string pattern;
    std::size_t last = 0;
    for(auto it = std::sregex_iterator{english.begin(), english.end(), placeholder}; it != std::sregex_iterator{}; ++it)
    {
      const auto index = static_cast<std::size_t>((*it)[1].str().front() - '1');
      pattern += escaped(english.substr(last, static_cast<std::size_t>(it->position()) - last));
      pattern += parts.at(index) == static_cast<char>(Part::Quoted) ? QuotedPattern : "(.+?)";
      last = static_cast<std::size_t>(it->position() + it->length());
    }
    pattern += escaped(english.substr(last));
    compiled.push_back(CompiledPhrasing{&phrasing, std::regex{pattern}});
  }
  return compiled;
}

const std::vector<CompiledPhrasing>& compiledPhrasings()
{
  static const std::vector<CompiledPhrasing> compiled = compile();
  return compiled;
}
} // namespace

std::string translateNotice(std::string_view message)
{
  const std::string text{message};
  for(const auto& compiled : compiledPhrasings())
  {
    std::smatch match;
    if(!std::regex_match(text, match, compiled.pattern))
      continue;
    boost::format formatter{core::gettext(compiled.phrasing->english)};
    const std::string_view parts{compiled.phrasing->parts};
    for(std::size_t i = 0; i < parts.size(); ++i)
    {
      const auto part = match[static_cast<int>(i) + 1].str();
      formatter % (parts[i] == static_cast<char>(Part::Words) ? translateNotice(part) : part);
    }
    return formatter.str();
  }
  return text;
}
} // namespace engine
