// A lightning emitter: while triggered it charges, then shoots a jagged bolt at the player, a pole or the floor.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "lightningbolt.h"
#include "modelobject.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

namespace gl
{
template <typename T> class VertexBuffer;
}

namespace render::scene
{
class Mesh;
class Node;
} // namespace render::scene

namespace engine::objects
{
// While triggered: a pause of charging (the first one a single tick), then a shot of 20 ticks with the rooms
// swapped and a main bolt and five child bolts drawn anew every tick; then a pause of 35 to 79 ticks. A shot
// starting with the player in reach hurts it by 400 once and keeps hitting it back for the shot's collisions;
// otherwise it strikes a random pole (the model's bones after the first) or the floor below. Lives in an
// engine::world::World.
class LightningEmitter final : public ModelObject
{
public:
  static constexpr std::size_t ChildBoltCount = 5;

  LightningEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  LightningEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~LightningEmitter() override;

  void update() override;
  // Also shows the bolts blended between the last two ticks' shapes.
  void applyInterpolatedTransform(float alpha) override;
  void collide(CollisionInfo& collisionInfo) override;
  // "poles", "veskHit", "chargeTimeout", "shooting", "mainBoltEnd" after the model object's keys.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] bool isShooting() const noexcept
  {
    return m_shooting;
  }
  [[nodiscard]] bool hasHitVesk() const noexcept
  {
    return m_veskHit;
  }
  [[nodiscard]] core::Frame getChargeTimeout() const noexcept
  {
    return m_chargeTimeout;
  }
  // Relative to the emitter, in its own frame, world axes.
  [[nodiscard]] const core::GenericVec<core::Length>& getMainBoltEnd() const noexcept
  {
    return m_mainBoltEnd;
  }
  [[nodiscard]] std::size_t getPoleCount() const noexcept
  {
    return m_poles;
  }
  // This tick's shapes, render space relative to the emitter's node; empty while hidden.
  [[nodiscard]] const Bolt* getMainBolt() const noexcept
  {
    return m_mainBolt.visible ? &m_mainBolt.points : nullptr;
  }
  [[nodiscard]] const Bolt* getChildBolt(std::size_t i) const
  {
    const auto& bolt = m_childBolts.at(i);
    return bolt.visible ? &bolt.points : nullptr;
  }

private:
  struct InterpolatedBolt
  {
    Bolt points{};
    Bolt previousPoints{};
    bool visible = false;
  };

  struct BoltMesh
  {
    std::shared_ptr<render::scene::Mesh> mesh;
    std::shared_ptr<render::scene::Node> node;
    std::shared_ptr<gl::VertexBuffer<glm::vec3>> vertexBuffer;
  };

  void startShot();
  void endShot();
  [[nodiscard]] core::GenericVec<core::Length> toOwnFrame(const core::GenericVec<core::Length>& offset) const;
  void updateBolts();
  void initBoltMeshes();
  void uploadBlend(const BoltMesh& mesh, const InterpolatedBolt& bolt, float alpha);

  std::size_t m_poles = 0;
  bool m_veskHit = false;
  core::Frame m_chargeTimeout{1};
  bool m_shooting = false;
  core::GenericVec<core::Length> m_mainBoltEnd{};
  InterpolatedBolt m_mainBolt;
  std::array<InterpolatedBolt, ChildBoltCount> m_childBolts;
  std::array<BoltMesh, ChildBoltCount> m_childBoltMeshes;
  BoltMesh m_mainBoltMesh;
  // the blend of the two shapes, uploaded per frame
  Bolt m_blended{};
};
} // namespace engine::objects
