/*
 * Writes the warnings that ObjectWorld::warnOnce lets through to the trivial log.
 */
#include "objectworld.h"

#include "core/logging.h"

namespace engine::objects
{
void ObjectWorld::logDataGap(const std::string& message)
{
  BOOST_LOG_TRIVIAL(warning) << message;
}
} // namespace engine::objects
