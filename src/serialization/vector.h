// std::vector and the frozen vectors of level-sized arrays.
//
// A vector is a sequence of its elements (tag "vector", which is not written
// since tags reach files on scalars only). Loading replaces the content; a
// node that is no sequence throws "expected a sequence, but got ...". A load
// that drops damaged elements leaves out an element that fails (see
// ElementDrops).
//
// A frozen vector's size is fixed by the level file and other objects point
// into it: saving writes the elements as an untagged sequence, loading
// requires a sequence of exactly as many children as the vector has elements
// (else serialization::Exception) and loads each one in place, never changing
// the size or the elements' addresses.
//
//   ser("rooms", serialization::SerializingFrozenVector{m_rooms});     // save
//   ser("rooms", serialization::DeserializingFrozenVector{m_rooms});   // load
#pragma once

#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <functional>
#include <vector>

namespace serialization
{
template <typename T, typename A, typename TContext>
void serialize(const std::vector<T, A>& value, const Serializer<TContext>& ser)
{
  ser.tag("vector");
  detail::serializeSequence(value, ser);
}

template <typename T, typename A, typename TContext>
void deserialize(std::vector<T, A>& value, const Deserializer<TContext>& ser)
{
  ser.tag("vector");
  detail::requireSeq(ser.node);
  value.clear();
  value.reserve(ser.node.num_children());
  detail::forEachDroppableChild(
    ser, [&value](const Deserializer<TContext>& element) { value.emplace_back(createValue<T>(element)); });
}

template <typename T> struct SerializingFrozenVector
{
  explicit SerializingFrozenVector(const std::vector<T>& vector) noexcept : vec{vector}
  {
  }

  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    detail::serializeSequence(vec.get(), ser);
  }

  std::reference_wrapper<const std::vector<T>> vec;
};
template <typename T> SerializingFrozenVector(const std::vector<T>&) -> SerializingFrozenVector<T>;

template <typename T> struct DeserializingFrozenVector
{
  explicit DeserializingFrozenVector(std::vector<T>& vector) noexcept : vec{vector}
  {
  }

  template <typename TContext> void deserialize(const Deserializer<TContext>& ser) const
  {
    detail::requireSeqOfSize(ser.node, vec.get().size());
    detail::deserializeInPlace(vec.get(), ser);
  }

  std::reference_wrapper<std::vector<T>> vec;
};
template <typename T> DeserializingFrozenVector(std::vector<T>&) -> DeserializingFrozenVector<T>;
} // namespace serialization
