// Range-checked access to an element named by an index from outside data.
//
// Level data, savegames and menu selections name elements by index; an index
// at or past the end throws std::out_of_range "invalid vector subscript"
// instead of reading past the list. This is the one place that message is
// written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <vector>

namespace core
{
// Throws std::out_of_range "invalid vector subscript".
[[noreturn]] void throwInvalidSubscript();

// Throws as above unless index < size.
inline void checkSubscript(std::size_t index, std::size_t size)
{
  if(index >= size)
    throwInvalidSubscript();
}

// Throws std::out_of_range "<what> <index> of <size>", what naming the place and the kind of element, e.g.
// "room 3's rectangle 5 names texture" gives "room 3's rectangle 5 names texture 256 of 1".
[[noreturn]] void throwInvalidSubscript(const std::string& what, std::size_t index, std::size_t size);

// Throws as above unless index < size; describe() (returning what) is called only then.
template <typename Describe> void checkSubscript(std::size_t index, std::size_t size, Describe&& describe)
{
  if(index >= size)
    throwInvalidSubscript(std::string{describe()}, index, size);
}

// The element, or the named error above; for level data, whose failures name the place.
template <typename T, typename Describe>
[[nodiscard]] const T& elementAt(const std::vector<T>& vector, std::size_t index, Describe&& describe)
{
  checkSubscript(index, vector.size(), describe);
  return vector[index];
}

template <typename T, typename Describe>
[[nodiscard]] T& elementAt(std::vector<T>& vector, std::size_t index, Describe&& describe)
{
  checkSubscript(index, vector.size(), describe);
  return vector[index];
}

template <typename T, typename Describe>
[[nodiscard]] T& elementAt(std::span<T> elements, std::size_t index, Describe&& describe)
{
  checkSubscript(index, elements.size(), describe);
  return elements[index];
}

template <typename T> [[nodiscard]] const T& elementAt(const std::vector<T>& vector, std::size_t index)
{
  checkSubscript(index, vector.size());
  return vector[index];
}

template <typename T> [[nodiscard]] T& elementAt(std::vector<T>& vector, std::size_t index)
{
  checkSubscript(index, vector.size());
  return vector[index];
}

template <typename T> [[nodiscard]] T& elementAt(std::span<T> elements, std::size_t index)
{
  checkSubscript(index, elements.size());
  return elements[index];
}

// The way back: the index of an element of the vector. A pointer into another vector is a contract failure (its
// index would name another element there).
template <typename T> [[nodiscard]] std::size_t indexOf(const std::vector<T>& vector, const T* element)
{
  gsl_Expects(
    !std::less<const T*>{}(element, vector.data()) && std::less<const T*>{}(element, vector.data() + vector.size()));
  return static_cast<std::size_t>(element - vector.data());
}
} // namespace core
