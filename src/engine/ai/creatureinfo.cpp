/*
 * Rejects a loaded mood value outside the four moods with a serialization exception naming its
 * number.
 */
#include "creatureinfo.h"

#include "serialization/exception.h"

#include <boost/throw_exception.hpp>
#include <string>

namespace engine::ai
{
void CreatureInfo::checkLoadedMood() const
{
  switch(mood)
  {
  case Mood::Bored:
  case Mood::Attack:
  case Mood::Escape:
  case Mood::Stalk:
    return;
  }
  // A stored 7 matches no case and throws "Invalid creature mood 7".
  BOOST_THROW_EXCEPTION(
    serialization::Exception{"Invalid creature mood " + std::to_string(static_cast<unsigned>(mood))});
}
} // namespace engine::ai
