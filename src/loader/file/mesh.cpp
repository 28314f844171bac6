#include "mesh.h"

#include "conversions.h"
#include "io/sdlreader.h"

#include <gsl/gsl-lite.hpp>

namespace loader::file
{
namespace
{
glm::ivec3 readNormal(io::SDLReader& reader)
{
  const auto v = detail::readCoordinates16(reader);
  return {v.x.get(), v.y.get(), v.z.get()};
}

void readVertices(io::SDLReader& reader, Mesh& mesh)
{
  reader.readVector(mesh.vertices, reader.read<uint16_t>(), &detail::readCoordinates16);
}

void readFaces(
  io::SDLReader& reader, std::vector<QuadFace>& rectangles, std::vector<Triangle>& triangles, bool longForm)
{
  reader.readVector(
    rectangles, reader.read<uint16_t>(), [longForm](io::SDLReader& r) { return QuadFace::read(r, longForm); });
  reader.readVector(
    triangles, reader.read<uint16_t>(), [longForm](io::SDLReader& r) { return Triangle::read(r, longForm); });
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
    reader.readVector(mesh.normals, static_cast<std::size_t>(num_normals), &readNormal);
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
    reader.readVector(mesh.normals, static_cast<std::size_t>(num_normals), &readNormal);
  else
    reader.readVector(mesh.lights, static_cast<std::size_t>(-num_normals));

  readFaces(reader, mesh.texturedRectangles, mesh.texturedTriangles, true);
  return mesh;
}
} // namespace loader::file
