#include "noticewords.h"

#include "core/i18n.h"
#include "core/phrasing.h"

#include <array>
#include <boost/format.hpp>
#include <string>

namespace engine
{
namespace
{
// Every phrasing of the messages over the game and of their reasons. The first that matches a text is taken: words
// that end or wrap other words come before them.
constexpr std::array Phrasings{
  core::Phrasing{core::N_("The game was not saved: an internal error occurred (see the log)."), ""},
  core::Phrasing{core::N_("The game was not saved. %1%"), "W"},
  core::Phrasing{core::N_("The bug report was not saved. %1%"), "W"},
  core::Phrasing{core::N_("The screenshot was not saved. %1%"), "W"},
  core::Phrasing{core::N_("The bug report was saved without its screenshot. %1%"), "W"},
  core::Phrasing{core::N_("No ghost is recorded in this run. %1%"), "W"},
  core::Phrasing{
    core::N_("%1% is a symbolic link; savegames are never written through one, so it is left as it is"), "Q"},
  core::Phrasing{core::N_("%1% is a folder; savegames are never written over one, so it is left as it is"), "Q"},
  core::Phrasing{core::N_("%1% is a named pipe; savegames are never written over one, so it is left as it is"), "Q"},
  core::Phrasing{core::N_("%1% is a device; savegames are never written over one, so it is left as it is"), "Q"},
  core::Phrasing{core::N_("%1% is a socket; savegames are never written over one, so it is left as it is"), "Q"},
  core::Phrasing{
    core::N_("%1% holds the save that failed, and the file it held before could not be put back: it is kept "
             "as %2% (%3%)"),
    "QQK"},
  core::Phrasing{core::N_("%1% holds the save that failed and could not be removed (%2%)"), "QK"},
  core::Phrasing{
    core::N_("Saves are not kept in %1%: another copy of the game is using the user-data folder, or its lock "
             "could not be taken"),
    "Q"},
  core::Phrasing{core::N_("The folder %1% cannot be written: %2%"), "QK"},
  core::Phrasing{core::N_("The folder %1% cannot be made: %2%"), "QK"},
  core::Phrasing{core::N_("%1% (or %2%) cannot be used: %3%"), "QQK"},
  core::Phrasing{core::N_("%1% cannot be used: %2%"), "QK"},
  core::Phrasing{core::N_("%1% (or %2%) cannot be read: %3%"), "QQK"},
  core::Phrasing{core::N_("%1% cannot be read: %2%"), "QK"},
  core::Phrasing{core::N_("%1% (or %2%) cannot be written: %3%"), "QQK"},
  core::Phrasing{core::N_("%1% cannot be written: %2%"), "QK"},
  core::Phrasing{core::N_("%1% cannot be replaced: %2%"), "QK"},
  core::Phrasing{core::N_("%1% cannot be written."), "Q"},
};

const core::Phrasebook& phrasebook()
{
  static const core::Phrasebook book{Phrasings, core::Placeholders::Enclosed};
  return book;
}
} // namespace

std::string translateNotice(std::string_view message)
{
  const auto found = phrasebook().match(message, translateNotice);
  if(!found)
    return std::string{message};
  boost::format formatter{core::gettext(found->phrasing->english)};
  for(const auto& part : found->parts)
    formatter % part;
  return formatter.str();
}
} // namespace engine
