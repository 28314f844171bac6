// Hatchers hold a creature and let it out: the mutant egg hatches a mutant, a centaur or a torso boss, the centaur
// statue shatters and releases a centaur. The creature is built and registered with the object manager together
// with its hatcher, and stays invisible and inactive until released.
#pragma once

#include "aiagent.h"
#include "modelobject.h"

#include <cstdint>
#include <memory>

namespace engine::objects
{
// A model object holding the creature it lets out; the player is pushed off it.
class Hatcher : public ModelObject
{
public:
  using ModelObject::ModelObject;
  ~Hatcher() override;

  void collide(CollisionInfo& collisionInfo) override;
  // The model object's keys, then "childObject".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // empty when there is nothing to hatch
  [[nodiscard]] const std::shared_ptr<AIAgent>& getChild() const noexcept
  {
    return m_childObject;
  }

protected:
  std::shared_ptr<AIAgent> m_childObject;
};

class MutantEgg final : public Hatcher
{
public:
  // The egg's activation word holds the child's selector in bits 9 to 13 in place of an activation set.
  MutantEgg(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  MutantEgg(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~MutantEgg() override;

  // Hatches once: a one-shot or big egg at once, a small one when the player is within 4096 units on every axis.
  void update() override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] bool isHatched() const noexcept;

  // The child's type for bits 9 to 13 of the activation word.
  [[nodiscard]] static core::TypeId childType(uint16_t activationWord) noexcept;

  // bit (i mod 32): mesh part i shown; the shell (parts 9 to 23) is hidden on the whole egg
  static constexpr uint32_t WholeEggMeshParts = 0xFF0001FF;
  static constexpr uint32_t ShellMeshParts = 0x00FFFE00;

private:
  void hatch();
};

class CentaurStatue final : public Hatcher
{
public:
  CentaurStatue(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  CentaurStatue(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~CentaurStatue() override;

  // Shatters and releases the centaur once the player's height differs by less than ReleaseHeight and the player
  // is horizontally nearer than ReleaseDistance. A statue without a centaur only shatters.
  void update() override;

  static constexpr core::Length ReleaseHeight{1024};
  static constexpr core::Length ReleaseDistance{3584};
  // the frame of the centaur's statue animation it stands in, counted from the animation's first frame
  static constexpr core::Frame StatueFrame{36};
};
} // namespace engine::objects
