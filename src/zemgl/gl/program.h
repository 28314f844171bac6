// Linked GL programs and the read-only lists of their active resources (inputs, outputs, uniforms, blocks).
#pragma once

#include "glenums.h"
#include "resource.h"
#include "shader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gl
{
class Program;
class Uniform;
template <api::ProgramInterface Type, api::BufferTarget Target> class ProgramBlock;

namespace detail
{
// One property of one active resource of the program (glGetProgramResourceiv).
[[nodiscard]] int32_t getProgramResource(
  const Program& program, api::ProgramInterface type, uint32_t index, api::ProgramResourceProperty property);
// The resource's name as the driver reports it; a reported length of 0 or less fails "nameLength > 0".
[[nodiscard]] std::string getProgramResourceName(const Program& program, api::ProgramInterface type, uint32_t index);
} // namespace detail

// One active resource of a program, by name. Holds no reference to the program.
template <api::ProgramInterface Type> class ProgramInterface
{
public:
  ProgramInterface(const Program& program, uint32_t index)
      : m_name{detail::getProgramResourceName(program, Type, index)}
  {
  }
  virtual ~ProgramInterface() = default;
  ProgramInterface(const ProgramInterface&) = default;
  ProgramInterface& operator=(const ProgramInterface&) = default;
  ProgramInterface(ProgramInterface&&) noexcept = default;
  ProgramInterface& operator=(ProgramInterface&&) noexcept = default;

  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }

private:
  std::string m_name;
};

// A resource with a location. The location the driver returned is stored as present, also -1; only an
// object whose contents were moved away has none.
template <api::ProgramInterface Type> class LocatableProgramInterface : public ProgramInterface<Type>
{
public:
  LocatableProgramInterface(const Program& program, uint32_t index)
      : ProgramInterface<Type>{program, index}, m_location{detail::getProgramResource(
                                                  program, Type, index, api::ProgramResourceProperty::Location)}
  {
  }
  LocatableProgramInterface(const LocatableProgramInterface&) = default;
  LocatableProgramInterface& operator=(const LocatableProgramInterface&) = default;
  LocatableProgramInterface(LocatableProgramInterface&& rhs) noexcept
      : ProgramInterface<Type>{std::move(rhs)}, m_location{std::exchange(rhs.m_location, std::nullopt)}
  {
  }
  LocatableProgramInterface& operator=(LocatableProgramInterface&& rhs) noexcept
  {
    ProgramInterface<Type>::operator=(std::move(rhs));
    m_location = std::exchange(rhs.m_location, std::nullopt);
    return *this;
  }

  [[nodiscard]] const std::optional<int32_t>& getLocation() const noexcept
  {
    return m_location;
  }

private:
  std::optional<int32_t> m_location;
};

using ProgramInput = LocatableProgramInterface<api::ProgramInterface::ProgramInput>;
using ProgramOutput = LocatableProgramInterface<api::ProgramInterface::ProgramOutput>;
using UniformBlock = ProgramBlock<api::ProgramInterface::UniformBlock, api::BufferTarget::UniformBuffer>;
using ShaderStorageBlock =
  ProgramBlock<api::ProgramInterface::ShaderStorageBlock, api::BufferTarget::ShaderStorageBuffer>;

// A program linked from compiled shaders. The constructor neither checks the link result nor detaches the
// shaders, which may be destroyed as soon as it returns; a program that failed to link is still an object,
// and getLinkStatus() and getInfoLog() tell what happened.
class Program final : public Resource<api::ObjectIdentifier::Program>
{
public:
  Program(const std::string_view& label, const VertexShader& vertex, const FragmentShader& fragment);
  Program(const std::string_view& label, const VertexShader& vertex, const FragmentShader& fragment,
    const GeometryShader& geometry);

  [[nodiscard]] bool getLinkStatus() const;
  [[nodiscard]] std::string getInfoLog() const;

  // GL_ACTIVE_RESOURCES of one program interface; a negative count throws gsl_lite::narrowing_error.
  [[nodiscard]] uint32_t getActiveResourceCount(api::ProgramInterface what) const;

  // Fresh lists in the driver's resource order, built on every call.
  [[nodiscard]] std::vector<ProgramInput> getInputs() const;
  [[nodiscard]] std::vector<ProgramOutput> getOutputs() const;
  [[nodiscard]] std::vector<Uniform> getUniforms() const;
  [[nodiscard]] std::vector<ShaderStorageBlock> getShaderStorageBlocks() const;
  [[nodiscard]] std::vector<UniformBlock> getUniformBlocks() const;

private:
  explicit Program(const std::string_view& label);
  void link(std::initializer_list<uint32_t> shaders);
};
} // namespace gl

// The full types of the list elements.
#include "uniform.h" // IWYU pragma: export
