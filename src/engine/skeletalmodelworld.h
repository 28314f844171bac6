// What a skeletal model node needs of the world it belongs to: the animation tables, the models by type, and
// the merging of part meshes into one renderable.
#pragma once

#include "core/id.h"

#include <functional>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
class AnimationTables;
class RenderMeshData;
struct SkeletalModelType;
} // namespace engine::world

namespace engine
{
// One merge of part meshes into a single skinned mesh. Every append or skip counts one part, and an appended
// part's vertices get the number of parts counted before it as their bone index.
class SkeletalMeshMerge
{
public:
  virtual ~SkeletalMeshMerge() = default;

  // Appends the mesh with the reflective colour (each channel / 255 on the vertices). Throws
  // gsl_lite::narrowing_error when the merged vertices or indices leave the 16-bit range.
  virtual void append(const world::RenderMeshData& mesh, const glm::u8vec4& reflective) = 0;
  // Counts a part that draws nothing.
  virtual void skip() = 0;
  // At least one vertex and a non-empty opaque or non-opaque index list.
  [[nodiscard]] virtual bool hasGeometry() const = 0;
  // The skinned mesh with its materials; the getters are evaluated whenever the materials are bound. Never null.
  [[nodiscard]] virtual std::shared_ptr<render::scene::Mesh> toMesh(bool shadowCaster, std::function<bool()> smoothing,
    std::function<int()> lightingMode, const std::string& label) = 0;
};

// Implemented by the world. Everything is read on the main thread.
class SkeletalModelWorld
{
public:
  virtual ~SkeletalModelWorld() = default;

  [[nodiscard]] virtual const world::AnimationTables& getAnimationTables() const = 0;
  // The geometry's model of that type, or null.
  [[nodiscard]] virtual const world::SkeletalModelType* findAnimatedModelForType(core::TypeId type) const = 0;
  // The type under which the geometry keeps the model; std::runtime_error "Cannot find model" when it does not.
  [[nodiscard]] virtual core::TypeId find(const world::SkeletalModelType& model) const = 0;
  // An empty merge, building with the presenter's material manager.
  [[nodiscard]] virtual std::unique_ptr<SkeletalMeshMerge> startSkeletalMeshMerge() const = 0;
  // The engine configuration's animation smoothing, read when asked.
  [[nodiscard]] virtual bool getAnimSmoothing() const = 0;
  // The render settings' lighting mode while it is active, else 0, read when asked.
  [[nodiscard]] virtual int getLightingMode() const = 0;
};
} // namespace engine
