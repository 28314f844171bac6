// glm vectors and 4 x 4 float matrices as sequences of their components.
//
// A vector (tag "vec") holds x, y, z, w in order; a matrix (tag "mat4") its
// 16 floats column by column, element [c][r] for column c and row r. Loading
// another node or count is a serialization::Exception.
#pragma once

#include "serialization/scalars.h"
#include "serialization/sequence.h"
#include "serialization/serialization.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <cstddef>

namespace serialization
{
template <glm::length_t L, typename T, glm::qualifier Q, typename TContext>
void serialize(const glm::vec<L, T, Q>& value, const Serializer<TContext>& ser)
{
  ser.tag("vec");
  ser.node.set_kind(NodeKind::Seq);
  for(glm::length_t i = 0; i < L; ++i)
    serialize(value[i], ser.newChild());
}

template <glm::length_t L, typename T, glm::qualifier Q, typename TContext>
void deserialize(glm::vec<L, T, Q>& value, const Deserializer<TContext>& ser)
{
  ser.tag("vec");
  detail::requireSeqOfSize(ser.node, static_cast<std::size_t>(L));
  glm::length_t i = 0;
  detail::forEachChild(ser, [&](const Deserializer<TContext>& element) { deserialize(value[i++], element); });
}

template <glm::qualifier Q, typename TContext>
void serialize(const glm::mat<4, 4, float, Q>& value, const Serializer<TContext>& ser)
{
  ser.tag("mat4");
  ser.node.set_kind(NodeKind::Seq);
  for(glm::length_t c = 0; c < 4; ++c)
  {
    for(glm::length_t r = 0; r < 4; ++r)
      serialize(value[c][r], ser.newChild());
  }
}

template <glm::qualifier Q, typename TContext>
void deserialize(glm::mat<4, 4, float, Q>& value, const Deserializer<TContext>& ser)
{
  ser.tag("mat4");
  detail::requireSeqOfSize(ser.node, 4 * 4);
  glm::length_t i = 0;
  detail::forEachChild(ser,
    [&](const Deserializer<TContext>& element)
    {
      deserialize(value[i / 4][i % 4], element);
      ++i;
    });
}
} // namespace serialization
