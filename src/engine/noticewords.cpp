/*
 * Translates an English notice by matching it against the shared phrasings with enclosed
 * placeholders, passing itself so the matched reasons are translated too, then fills the
 * translated template with the parts through boost::format.
 */
#include "noticewords.h"

#include "core/i18n.h"
#include "core/phrasing.h"
#include "core/sharedphrasings.h"

#include <boost/format.hpp>
#include <string>

namespace engine
{
namespace
{
const core::Phrasebook& phrasebook()
{
  static const core::Phrasebook book{core::SharedPhrasings, core::Placeholders::Enclosed};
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
