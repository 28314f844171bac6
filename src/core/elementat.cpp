/*
 * Out-of-line throwers for the subscript checks; both record the throw site through
 * BOOST_THROW_EXCEPTION.
 */
#include "core/elementat.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace core
{
void throwInvalidSubscript()
{
  BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
}

void throwInvalidSubscript(const std::string& what, std::size_t index, std::size_t size)
{
  BOOST_THROW_EXCEPTION(std::out_of_range{what + " " + std::to_string(index) + " of " + std::to_string(size)});
}
} // namespace core
