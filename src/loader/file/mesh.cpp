#include "mesh.h"

#include "conversions.h"
#include "io/sdlreader.h"
#include "recordlayouts.h"

#include <gsl/gsl-lite.hpp>

namespace loader::file
{
namespace
{
void readVertices(io::SDLReader& reader, Mesh& mesh)
{
  reader.readRecords<layout::Short3>(mesh.vertices, reader.read<uint16_t>(),
    [](const layout::Short3& v, core::GenericVec<core::Length>& vertex) { vertex = layout::toLengths(v); });
}

void readNormals(io::SDLReader& reader, Mesh& mesh, std::size_t count)
{
  reader.readRecords<layout::Short3>(
    mesh.normals, count, [](const layout::Short3& v, glm::ivec3& normal) { normal = layout::toIvec3(v); });
}

void readFaces(
  io::SDLReader& reader, std::vector<QuadFace>& rectangles, std::vector<Triangle>& triangles, bool longForm)
{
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

  const auto num_normals = reader.read<int16_t>();
  if(num_normals >= 0)
  {
    gsl_Assert(static_cast<size_t>(num_normals) == mesh.vertices.size());
    readNormals(reader, mesh, static_cast<std::size_t>(num_normals));
  }
  else
  {
    gsl_Assert(static_cast<size_t>(-num_normals) == mesh.vertices.size());
    reader.readVector(mesh.lights, static_cast<std::size_t>(-num_normals));
  }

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
