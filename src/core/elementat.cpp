#include "core/elementat.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace core
{
void throwInvalidSubscript()
{
  BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
}
} // namespace core
