/*
 * Throws std::out_of_range "invalid vector subscript"; the function never returns normally.
 */
#include "serialization/vector_element.h"

namespace serialization::detail
{
void throwInvalidVectorSubscript()
{
  BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
}
} // namespace serialization::detail
