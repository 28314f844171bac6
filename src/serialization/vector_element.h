// Pointers into level-sized vectors, saved as the element's index.
//
// The vectors are rebuilt from the level file before a savegame is loaded
// and never resized by the load (see the frozen vectors), so an index names
// the same element of the freshly built world. The index is an unsigned
// scalar tagged "element"; a null pointer (VectorElement only) is the null
// value. An index past the end, or an element of an empty vector, throws
// std::out_of_range "invalid vector subscript".
//
//   ser("box", serialization::VectorElement{world.getBoxes(), m_box});
#pragma once

#include "core/elementat.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <vector>

namespace serialization
{
namespace detail
{
template <typename T, typename TContext>
void serializeElementIndex(const std::vector<T>& vector, const T* element, const Serializer<TContext>& ser)
{
  ser.tag("element");
  if(vector.empty())
    core::throwInvalidSubscript();
  serialize(static_cast<std::uint64_t>(core::indexOf(vector, element)), ser);
}

template <typename T, typename TContext>
[[nodiscard]] const T* deserializeElementIndex(const std::vector<T>& vector, const Deserializer<TContext>& ser)
{
  ser.tag("element");
  std::uint64_t index = 0;
  deserialize(index, ser);
  return &core::elementAt(vector, index);
}
} // namespace detail

// A nullable pointer into a vector; saving and loading.
template <typename T> class VectorElement
{
public:
  VectorElement(const std::vector<T>& vector, const T*& element) noexcept
      : m_vector{&vector}, m_source{&element}, m_target{&element}
  {
  }
  // Saving only.
  VectorElement(const std::vector<T>& vector, const T* const& element) noexcept : m_vector{&vector}, m_source{&element}
  {
  }

  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    if(*m_source == nullptr)
      ser.setNull();
    else
      detail::serializeElementIndex(*m_vector, *m_source, ser);
  }

  template <typename TContext> void deserialize(const Deserializer<TContext>& ser) const
  {
    gsl_Expects(m_target != nullptr);
    *m_target = ser.isNull() ? nullptr : detail::deserializeElementIndex(*m_vector, ser);
  }

private:
  const std::vector<T>* m_vector;
  const T* const* m_source;
  const T** m_target = nullptr;
};

// A pointer into a vector that is never null; saving only.
template <typename T> class SerializingNotNullVectorElement
{
public:
  SerializingNotNullVectorElement(const std::vector<T>& vector, gsl_lite::not_null<const T*> element) noexcept
      : m_vector{&vector}, m_element{element}
  {
  }

  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    detail::serializeElementIndex(*m_vector, m_element.get(), ser);
  }

private:
  const std::vector<T>* m_vector;
  gsl_lite::not_null<const T*> m_element;
};
template <typename T>
SerializingNotNullVectorElement(const std::vector<T>&, const T*) -> SerializingNotNullVectorElement<T>;
template <typename T>
SerializingNotNullVectorElement(const std::vector<T>&, gsl_lite::not_null<const T*>)
  -> SerializingNotNullVectorElement<T>;

// A pointer into a vector that is never null; loading only (the null value
// is a serialization::Exception).
template <typename T> class DeserializingNotNullVectorElement
{
public:
  DeserializingNotNullVectorElement(const std::vector<T>& vector, gsl_lite::not_null<const T*>& element) noexcept
      : m_vector{&vector}, m_element{&element}
  {
  }

  template <typename TContext> void deserialize(const Deserializer<TContext>& ser) const
  {
    if(ser.isNull())
      BOOST_THROW_EXCEPTION(Exception{"expected an element, but got the null value"});
    *m_element = detail::deserializeElementIndex(*m_vector, ser);
  }

private:
  const std::vector<T>* m_vector;
  gsl_lite::not_null<const T*>* m_element;
};
} // namespace serialization
