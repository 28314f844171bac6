/*
 * Builds the message from the item kind, logs it and throws it as NotPlayable; "Cutscene" gives
 * "Cutscene items cannot be played yet".
 */
#include "notplayable.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::script
{
void throwNotPlayable(const char* item)
{
  const auto message = std::string{item} + " items cannot be played yet";
  BOOST_LOG_TRIVIAL(error) << message;
  BOOST_THROW_EXCEPTION(NotPlayable{message});
}
} // namespace engine::script
