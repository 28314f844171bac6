/*
 * Checks that the programs sharing a vertex array agree on input locations. For each program it
 * reads every active vertex input's name, location, type and array size from GL's program-input
 * interface and turns type and array size into a run of consecutive locations. The first program
 * to take each name and each location is recorded in two maps; a later conflict goes to the
 * fail-fast handler with a message built from the programs' GL labels.
 */
#include "vertexarray.h"

#include <algorithm>
#include <array>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <string>
#include <vector>

namespace gl
{
namespace
{
// Locations per element of the input types that take more than one; every other type takes one.
struct LocationsOfType
{
  GLenum type;
  int32_t locations;
};
constexpr std::array<LocationsOfType, 20> MultiLocationTypes{{
  {GL_FLOAT_MAT2, 2},
  {GL_FLOAT_MAT2x3, 2},
  {GL_FLOAT_MAT2x4, 2},
  {GL_FLOAT_MAT3, 3},
  {GL_FLOAT_MAT3x2, 3},
  {GL_FLOAT_MAT3x4, 3},
  {GL_FLOAT_MAT4, 4},
  {GL_FLOAT_MAT4x2, 4},
  {GL_FLOAT_MAT4x3, 4},
  // 64-bit vectors of three or four components take two locations, per column for matrices
  {GL_DOUBLE_VEC3, 2},
  {GL_DOUBLE_VEC4, 2},
  {GL_DOUBLE_MAT2, 2},
  {GL_DOUBLE_MAT2x3, 4},
  {GL_DOUBLE_MAT2x4, 4},
  {GL_DOUBLE_MAT3, 6},
  {GL_DOUBLE_MAT3x2, 3},
  {GL_DOUBLE_MAT3x4, 6},
  {GL_DOUBLE_MAT4, 8},
  {GL_DOUBLE_MAT4x2, 4},
  {GL_DOUBLE_MAT4x3, 8},
}};

// Linear search: GL_FLOAT_MAT4 gives 4, GL_DOUBLE_MAT3 gives 6, and GL_FLOAT_VEC4 or any unlisted
// type gives 1.
int32_t locationsPerElement(GLenum type)
{
  const auto it = std::find_if(MultiLocationTypes.begin(), MultiLocationTypes.end(),
    [type](const LocationsOfType& entry) { return entry.type == type; });
  return it == MultiLocationTypes.end() ? 1 : it->locations;
}

// One active vertex input and the consecutive locations it takes from its first; built-in inputs have none
// (-1).
struct InputLocations
{
  std::string name;
  GLint location;
  GLint count;
};

std::vector<InputLocations> inputLocationsOf(const Program& program)
{
  GLint count = 0;
  glGetProgramInterfaceiv(program.getHandle(), GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &count);
  std::vector<InputLocations> result;
  for(GLint index = 0; index < count; ++index)
  {
    // values[i] receives Properties[i], so the indices used below follow this order.
    constexpr std::array<GLenum, 4> Properties{GL_NAME_LENGTH, GL_LOCATION, GL_TYPE, GL_ARRAY_SIZE};
    std::array<GLint, 4> values{};
    glGetProgramResourceiv(program.getHandle(), GL_PROGRAM_INPUT, static_cast<GLuint>(index),
      static_cast<GLsizei>(Properties.size()), Properties.data(), static_cast<GLsizei>(values.size()), nullptr,
      values.data());
    // GL_NAME_LENGTH counts the terminating NUL; the floor of 1 leaves a buffer to write into even
    // when GL reports 0.
    std::string name(static_cast<std::size_t>(std::max(values[0], 1)), '\0');
    glGetProgramResourceName(program.getHandle(), GL_PROGRAM_INPUT, static_cast<GLuint>(index),
      static_cast<GLsizei>(name.size()), nullptr, name.data());
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    // Example: vec4 colors[3] at location 2 gives 3 × 1 = 3, taking locations 2 to 4; an array
    // size of 0 is raised to 1.
    result.push_back({std::move(name), values[1],
      std::max(values[3], 1) * locationsPerElement(static_cast<GLenum>(values[2]))});
  }
  return result;
}

// The label the program was created with, as GL keeps it.
std::string labelOf(const Program& program)
{
  // A first call without a buffer returns the length without terminator; the buffer gets one byte
  // more for it and the resize drops it, so an unlabelled program gives "".
  GLsizei length = 0;
  glGetObjectLabel(GL_PROGRAM, program.getHandle(), 0, &length, nullptr);
  std::string label(static_cast<std::size_t>(length) + 1, '\0');
  glGetObjectLabel(GL_PROGRAM, program.getHandle(), static_cast<GLsizei>(label.size()), &length, label.data());
  label.resize(static_cast<std::size_t>(length));
  return label;
}

// Who first took a location or an input name.
struct Taker
{
  const Program* program;
  std::string input;
  GLint location;
};

[[noreturn]] void failDisagreement(
  std::string_view arrayLabel, const Taker& earlier, const Program& later, const std::string& input, GLint location)
{
  const auto message = "the programs of vertex array \"" + std::string{arrayLabel} +
                       "\" disagree on input locations: \"" + labelOf(*earlier.program) + "\" has " + earlier.input +
                       " at location " + std::to_string(earlier.location) + ", \"" + labelOf(later) + "\" has " +
                       input + " at location " + std::to_string(location);
  gsl_lite::fail_fast_assert_handler("programs agree on shared input locations", message.c_str(), __FILE__, __LINE__);
}
} // namespace

void checkSharedInputLocations(const std::vector<const Program*>& programs, std::string_view arrayLabel)
{
  std::map<GLint, Taker> byLocation;
  std::map<std::string, Taker> byName;
  for(const auto* program : programs)
  {
    if(program == nullptr)
      continue;
    for(const auto& input : inputLocationsOf(*program))
    {
      if(input.location < 0)
        continue;
      // The first program with a name fixes its first location. Example: A has normal at 1; B with
      // normal at 0 fails here, naming A's normal at 1.
      const auto [named, newName] = byName.try_emplace(input.name, Taker{program, input.name, input.location});
      if(!newName && named->second.location != input.location)
        failDisagreement(arrayLabel, named->second, *program, input.name, input.location);
      // Claims every location of the input's run; B with uv at 1, where A has normal, fails naming
      // the earlier taker.
      for(GLint location = input.location; location < input.location + input.count; ++location)
      {
        const auto [taken, newLocation] = byLocation.try_emplace(location, Taker{program, input.name, location});
        if(!newLocation && taken->second.input != input.name)
          failDisagreement(arrayLabel, taken->second, *program, input.name, location);
      }
    }
  }
}
} // namespace gl
