/*
 * Holds the out-of-line parts of the item interface: its virtual destructor and the default
 * runFromSave, which each item that does not override it inherits and which refuses to run.
 */
#include "levelsequenceitem.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::script
{
LevelSequenceItem::~LevelSequenceItem() = default;

LevelLoopResultWithIndex LevelSequenceItem::runFromSave(gsl_lite::not_null<Engine*> /*engine*/,
  const std::optional<size_t>& /*slot*/, const std::shared_ptr<Player>& /*player*/,
  const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  BOOST_LOG_TRIVIAL(error) << "Cannot run from save";
  BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot run from save"});
}
} // namespace engine::script
