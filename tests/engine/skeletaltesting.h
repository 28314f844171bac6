// A small skeletal model in a stand-in world for the skeletal model node tests: three bones, four keyframes of
// two rotations, two animations with a transition, and a mesh merge that records what it was given.
#pragma once

#include "core/elementat.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/skeletalmodeltype.h"
#include "loader/file/level/level.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"
#include "render/scene/mesh.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace skeletaltest
{
using engine::world::RenderMeshData;

// Render mesh data of that many coloured triangles, three vertices each.
inline std::shared_ptr<RenderMeshData> meshOfTriangles(std::size_t triangles)
{
  loader::file::Mesh mesh;
  mesh.normals.assign(3, glm::ivec3{0, -1, 0});
  mesh.vertices = {{core::Length{0}, core::Length{0}, core::Length{0}},
    {core::Length{1}, core::Length{0}, core::Length{0}}, {core::Length{0}, core::Length{0}, core::Length{1}}};
  mesh.coloredTriangles.assign(triangles, loader::file::Triangle{{0, 1, 2}, 0, 0});
  return std::make_shared<RenderMeshData>(mesh, std::span<const engine::world::AtlasTile>{}, loader::file::Palette{});
}

// Keyframe k: box values, root offset, two packed rotations (x in bits 20..29, y 10..19, z 0..9).
struct KeyframeValues
{
  std::array<int16_t, 6> box;
  std::array<int16_t, 3> position;
  std::array<uint32_t, 2> rotations;
};

inline const std::vector<KeyframeValues> Keyframes{
  {{-100, 100, -200, 100, -50, 50}, {0, 0, 0}, {0, 0}},
  {{-100, 201, -100, 100, -50, 50}, {100, -200, 300}, {256u << 10u, 256u << 20u}},
  {{-100, 100, -201, 100, -50, 50}, {0, 40, 0}, {128u, 0}},
  {{0, 0, 0, 0, 0, 0}, {8, 8, 8}, {0, 0}},
};

class SkeletalLevel final : public loader::file::level::Level
{
public:
  SkeletalLevel()
      : Level{loader::file::level::Game::QX1, loader::file::io::SDLReader{std::vector<uint8_t>{}}, "SKELETAL.PHD"}
  {
    for(const auto& k : Keyframes)
    {
      m_poseFrames.insert(m_poseFrames.end(), k.box.begin(), k.box.end());
      m_poseFrames.insert(m_poseFrames.end(), k.position.begin(), k.position.end());
      m_poseFrames.emplace_back(int16_t{2});
      for(const auto r : k.rotations)
      {
        m_poseFrames.emplace_back(static_cast<int16_t>(r & 0xFFFFu));
        m_poseFrames.emplace_back(static_cast<int16_t>(r >> 16u));
      }
    }
    m_animations.resize(2);
    // walking: keyframes 0..3 at frames 10, 14, 18, 22
    auto& walk = m_animations[0];
    walk.segmentLength = core::Frame{4};
    walk.firstFrame = core::Frame{10};
    walk.lastFrame = core::Frame{22};
    walk.stateId = core::AnimStateId{uint16_t{1}};
    walk.speed = 65536 * 12;
    walk.acceleration = 65536;
    walk.transitionsCount = 2;
    walk.nextAnimationIndex = 0;
    // running: every frame a keyframe
    auto& run = m_animations[1];
    run.segmentLength = core::Frame{1};
    run.firstFrame = core::Frame{0};
    run.lastFrame = core::Frame{3};
    run.stateId = core::AnimStateId{uint16_t{2}};
    run.speed = -65537;
    run.nextAnimationIndex = 1;
    // towards state 2 a record without a matching case comes first
    m_transitions = {{2, 1, 0}, {2, 1, 1}};
    m_transitionCases = {
      {core::Frame{20}, core::Frame{21}, 1, core::Frame{2}}, {core::Frame{11}, core::Frame{13}, 1, core::Frame{9}}};
    // command words that no animation of the level names; tests point their own animations at them: sound 9 on
    // frame 2, effect 11 on frame 3, deactivate, jump (-10, 20); then sound 12 on frame 0
    m_animCommands = {5, 2, 9, 6, 3, 11, 4, 2, -10, 20, 5, 0, 12};
  }

  void loadFileData() override
  {
  }
};

class StubMesh final : public render::scene::Mesh
{
public:
  StubMesh() : Mesh{gl::api::PrimitiveType::Triangles}
  {
  }
  void drawElementsInstanced(render::scene::Translucency, int32_t) override
  {
  }
  void drawElements(render::scene::Translucency) override
  {
  }
  [[nodiscard]] bool empty(render::scene::Translucency) const override
  {
    return false;
  }
};

struct AppendedPart
{
  const RenderMeshData* mesh;
  std::size_t boneIndex;
  glm::u8vec4 reflective;
};

struct MergeLog
{
  int merges = 0;
  std::vector<AppendedPart> parts; // of the last merge
  bool shadowCaster = false;
  std::string label;
  std::function<bool()> smoothing;
  std::function<int()> lightingMode;
  const RenderMeshData* throwOn = nullptr; // appending this mesh fails as an index overflow would
};

class RecordingMerge final : public engine::SkeletalMeshMerge
{
public:
  explicit RecordingMerge(MergeLog& log) : m_log{log}
  {
    ++m_log.merges;
    m_log.parts.clear();
  }
  void append(const RenderMeshData& mesh, const glm::u8vec4& reflective) override
  {
    if(&mesh == m_log.throwOn)
      throw gsl_lite::narrowing_error{};
    m_log.parts.emplace_back(AppendedPart{&mesh, m_counter++, reflective});
    m_vertices += mesh.getVertices().size();
  }
  void skip() override
  {
    ++m_counter;
  }
  [[nodiscard]] bool hasGeometry() const override
  {
    return m_vertices > 0;
  }
  [[nodiscard]] std::shared_ptr<render::scene::Mesh> toMesh(bool shadowCaster, std::function<bool()> smoothing,
    std::function<int()> lightingMode, const std::string& label) override
  {
    m_log.shadowCaster = shadowCaster;
    m_log.label = label;
    m_log.smoothing = std::move(smoothing);
    m_log.lightingMode = std::move(lightingMode);
    return std::make_shared<StubMesh>();
  }

private:
  MergeLog& m_log;
  std::size_t m_counter = 0;
  std::size_t m_vertices = 0;
};

struct MeshEntry
{
  std::shared_ptr<RenderMeshData> meshData;
};

// The geometry's mesh list as the savegame code reads it.
struct MeshList
{
  std::vector<MeshEntry> meshes;
  [[nodiscard]] const std::vector<MeshEntry>& getMeshes() const
  {
    return meshes;
  }
  [[nodiscard]] std::shared_ptr<RenderMeshData> getMesh(std::size_t index) const
  {
    return core::elementAt(meshes, index).meshData;
  }
};

// The model type 7 with three bones, each with its own mesh; bone 2 pops and pushes.
class TestWorld final : public engine::SkeletalModelWorld
{
public:
  TestWorld() : m_tables{m_level}
  {
    for(int i = 0; i < 4; ++i)
      m_meshes.meshes.emplace_back(MeshEntry{meshOfTriangles(1 + i)});
    model.type = core::TypeId{uint16_t{7}};
    model.frames = m_tables.getAnimation(0).frames;
    model.animations = &m_tables.getAnimation(0);
    model.bones.emplace_back(engine::world::Bone{m_meshes.meshes[0].meshData,
      {core::Length{1}, core::Length{2}, core::Length{3}}, core::Length{50}, {0, 0, 0}, false, false});
    model.bones.emplace_back(
      engine::world::Bone{m_meshes.meshes[1].meshData, {}, core::Length{20}, {0, 10, 0}, true, false});
    model.bones.emplace_back(
      engine::world::Bone{m_meshes.meshes[2].meshData, {}, core::Length{30}, {5, 0, 0}, true, true});
  }

  [[nodiscard]] const engine::world::AnimationTables& getAnimationTables() const override
  {
    return m_tables;
  }
  [[nodiscard]] const engine::world::SkeletalModelType* findAnimatedModelForType(core::TypeId type) const override
  {
    return type == model.type ? &model : nullptr;
  }
  [[nodiscard]] core::TypeId find(const engine::world::SkeletalModelType& m) const override
  {
    if(&m != &model)
      BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot find model"});
    return model.type;
  }
  [[nodiscard]] std::unique_ptr<engine::SkeletalMeshMerge> startSkeletalMeshMerge() const override
  {
    return std::make_unique<RecordingMerge>(merges);
  }
  [[nodiscard]] bool getAnimSmoothing() const override
  {
    return animSmoothing;
  }
  [[nodiscard]] int getLightingMode() const override
  {
    return lightingMode;
  }
  [[nodiscard]] const MeshList& getWorldGeometry() const
  {
    return m_meshes;
  }
  [[nodiscard]] const std::shared_ptr<RenderMeshData>& mesh(std::size_t i) const
  {
    return m_meshes.meshes.at(i).meshData;
  }

  engine::world::SkeletalModelType model;
  mutable MergeLog merges;
  bool animSmoothing = false;
  int lightingMode = 0;

private:
  SkeletalLevel m_level;
  engine::world::AnimationTables m_tables;
  MeshList m_meshes;
};
} // namespace skeletaltest
