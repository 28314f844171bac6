// One linked shader program with its active inputs, uniforms and blocks listed by name.
#pragma once

#include "zemgl/gl/program.h"
#include "zemgl/gl/shader.h"

#include <boost/container/flat_map.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace render::material
{
// Created by the shader cache from compiled shaders, shared by every material of the same files and
// defines, never changed after construction. The id (the cache key) labels the GL program and the
// warnings about missing resources. Main thread only.
class ShaderProgram final
{
public:
  // Links the shaders (which the caller may delete afterwards). Throws std::runtime_error "Failed to link
  // program" when linking fails; the info log, if any, is logged at debug level first. Logs the program's
  // interface at debug level.
  ShaderProgram(std::string_view id, const gl::VertexShader& vertex, const gl::FragmentShader& fragment);
  ShaderProgram(std::string_view id, const gl::VertexShader& vertex, const gl::FragmentShader& fragment,
    const gl::GeometryShader& geometry);
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  ShaderProgram(ShaderProgram&&) = delete;
  ShaderProgram& operator=(ShaderProgram&&) = delete;
  ~ShaderProgram() = default;

  // Exact-name lookups; null when the program has no such active resource. Uniforms inside uniform
  // blocks are listed too, with location -1. A resource found stays at its address as long as the program
  // lives.
  [[nodiscard]] gl::Uniform* findUniform(const std::string& name);
  [[nodiscard]] gl::UniformBlock* findUniformBlock(const std::string& name);
  [[nodiscard]] gl::ShaderStorageBlock* findShaderStorageBlock(const std::string& name);

  [[nodiscard]] const gl::Program& getHandle() const noexcept
  {
    return m_handle;
  }

  [[nodiscard]] const std::string& getId() const noexcept
  {
    return m_id;
  }

  // Unique among all programs of the process, also after this one is destroyed: what a cache of this
  // program's resources is keyed by.
  [[nodiscard]] uint64_t getSerial() const noexcept
  {
    return m_serial;
  }

  // Makes this the program of the next draw: the program of the wanted render state (sent to GL by the
  // draw, only on a change). No GL call and no memory barrier: no shader of the engine writes to memory,
  // and GL itself orders buffer updates from the API before the draws that follow them.
  void bind() const;

private:
  void initialize();

  gl::Program m_handle;
  std::string m_id;
  uint64_t m_serial;
  boost::container::flat_map<std::string, gl::ProgramInput> m_inputs;
  boost::container::flat_map<std::string, gl::Uniform> m_uniforms;
  boost::container::flat_map<std::string, gl::ShaderStorageBlock> m_shaderStorageBlocks;
  boost::container::flat_map<std::string, gl::UniformBlock> m_uniformBlocks;
};
} // namespace render::material
