/*
 * Connects a vertex buffer's named attributes to a program's inputs inside a vertex array, with
 * direct state access. Each input whose name is in the mapping gets the attribute's format at its
 * location, or at consecutive locations for more than four components, is tied to the binding
 * index, and the binding gets the buffer's divisor.
 */
#include "vertexbuffer.h"

#include <algorithm>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl
{
void VertexAttribute::bind(uint32_t vertexArray, const ProgramInput& input, uint32_t bindingIndex) const
{
  // One location per four components; every component type steps 4 bytes.
  constexpr int32_t ComponentBytes = sizeof(float);
  // Example: m_size 16 (a mat4) spans four locations of 4 components at byte offsets +0, +16, +32
  // and +48; m_size 3 uses one location of 3.
  for(int32_t locationOffset = 0, dataOffset = 0; dataOffset < m_size; ++locationOffset, dataOffset += 4)
  {
    gsl_Assert(input.getLocation().has_value());
    const auto location = static_cast<GLuint>(*input.getLocation() + locationOffset);
    glEnableVertexArrayAttrib(vertexArray, location);
    glVertexArrayAttribFormat(vertexArray, location, std::min(m_size - dataOffset, 4), static_cast<GLenum>(m_type),
      m_normalized ? GL_TRUE : GL_FALSE, m_relativeOffset + static_cast<uint32_t>(ComponentBytes * dataOffset));
    glVertexArrayAttribBinding(vertexArray, location, bindingIndex);
  }
}

namespace detail
{
void bindVertexAttributes(const VertexAttributeMapping& attributes, uint32_t divisor, uint32_t vertexArray,
  const Program& program, uint32_t bindingIndex)
{
  for(const auto& input : program.getInputs())
  {
    const auto it = attributes.find(input.getName());
    if(it == attributes.end())
      continue;
    it->second.bind(vertexArray, input, bindingIndex);
    // The divisor belongs to the binding, so each matched input sets the same value again.
    glVertexArrayBindingDivisor(vertexArray, bindingIndex, divisor);
  }
}
} // namespace detail
} // namespace gl
