// Range-checked access to the world's level-sized vectors.
#pragma once

#include <boost/throw_exception.hpp>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine::world
{
// The element at index; an index at or past the end throws std::out_of_range
// "invalid vector subscript" (level data and savegames name elements by
// index, and a bad one must not read past the vector).
template <typename T> [[nodiscard]] const T& elementAt(const std::vector<T>& vector, std::size_t index)
{
  if(index >= vector.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
  return vector[index];
}

template <typename T> [[nodiscard]] const T& elementAt(std::span<const T> elements, std::size_t index)
{
  if(index >= elements.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
  return elements[index];
}
} // namespace engine::world
