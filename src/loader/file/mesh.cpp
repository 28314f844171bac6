/*
 * Reads the mesh record in two forms. readQx1 reads coloured faces and enforces a strict shading
 * count; readQx4 reads a 32-bit collision size and long textured faces only. Both read the centre,
 * the vertices, a signed shading count and the face lists through the helpers below, which wrap
 * the bulk record readers of recordlayouts.h.
 */
#include "mesh.h"

#include "conversions.h"
#include "io/sdlreader.h"
#include "recordlayouts.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace loader::file
{
namespace
{
void readVertices(io::SDLReader& reader, Mesh& mesh)
{
  // Each vertex is three little-endian 16-bit values, six bytes, behind a 16-bit count.
  reader.readRecords<layout::Short3>(mesh.vertices, reader.read<uint16_t>(),
    [](const layout::Short3& v, core::GenericVec<core::Length>& vertex) { vertex = layout::toLengths(v); });
}

void readNormals(io::SDLReader& reader, Mesh& mesh, std::size_t count)
{
  reader.readRecords<layout::Short3>(
    mesh.normals, count, [](const layout::Short3& v, glm::ivec3& normal) { normal = layout::toIvec3(v); });
}

// Every vertex has a normal or a light: a mesh with another count cannot be drawn.
void checkShadingCount(const Mesh& mesh, std::size_t count, const char* what)
{
  // This is called before the shading data is read, so a mismatch throws without consuming the
  // normals or lights.
  if(count != mesh.vertices.size())
    BOOST_THROW_EXCEPTION(std::runtime_error{
      "a mesh has " + std::to_string(mesh.vertices.size()) + " vertices but " + std::to_string(count) + " " + what});
}

void readFaces(
  io::SDLReader& reader, std::vector<QuadFace>& rectangles, std::vector<Triangle>& triangles, bool longForm)
{
  // Rectangles come before triangles, and each list has its own 16-bit count.
  layout::readFaces<4>(reader, rectangles, reader.read<uint16_t>(), longForm);
  layout::readFaces<3>(reader, triangles, reader.read<uint16_t>(), longForm);
}
} // namespace

Mesh Mesh::readQx1(io::SDLReader& reader)
{
  Mesh mesh;
  mesh.center = detail::readCoordinates16(reader);
  mesh.collisionSize = reader.read<int16_t>();
  mesh.flags = reader.read<uint16_t>();
  readVertices(reader, mesh);

  // The sign chooses the shading: 4 means four normals of six bytes each, and -4 means four 16-bit
  // light values.
  const auto num_normals = reader.read<int16_t>();
  if(num_normals >= 0)
  {
    checkShadingCount(mesh, static_cast<std::size_t>(num_normals), "normals");
    readNormals(reader, mesh, static_cast<std::size_t>(num_normals));
  }
  else
  {
    checkShadingCount(mesh, static_cast<std::size_t>(-num_normals), "lights");
    reader.readVector(mesh.lights, static_cast<std::size_t>(-num_normals));
  }

  // Textured faces come first, then coloured faces, both in the short form without an attributes
  // word.
  readFaces(reader, mesh.texturedRectangles, mesh.texturedTriangles, false);
  readFaces(reader, mesh.coloredRectangles, mesh.coloredTriangles, false);
  return mesh;
}

Mesh Mesh::readQx4(io::SDLReader& reader)
{
  Mesh mesh;
  mesh.center = detail::readCoordinates16(reader);
  mesh.collisionSize = reader.read<int32_t>();
  readVertices(reader, mesh);

  const auto num_normals = reader.read<int16_t>();
  if(num_normals >= 0)
    readNormals(reader, mesh, static_cast<std::size_t>(num_normals));
  else
    reader.readVector(mesh.lights, static_cast<std::size_t>(-num_normals));

  readFaces(reader, mesh.texturedRectangles, mesh.texturedTriangles, true);
  return mesh;
}
} // namespace loader::file
