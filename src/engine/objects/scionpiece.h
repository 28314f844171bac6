// The scion: the pieces the player takes or destroys, and the pedestal it lies on.
#pragma once

#include "modelobject.h"
#include "spriteobject.h"

#include <cstdint>

namespace engine::objects
{
// A scion piece lying on a pedestal, shown as a sprite. The player standing in front of it with free hands and
// the action input held is placed at it and picks it up with the alternative player model's first animation under
// a cinematic camera; at that animation's frame 44 the piece is counted once into the inventory, announced, and
// hidden for good (also after loading). Saves the sprite-object keys.
class ScionPiece final : public SpriteObject
{
public:
  ScionPiece(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::Sprite*>& sprite);
  ScionPiece(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ScionPiece() override;

  void collide(CollisionInfo& collisionInfo) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;
};

// A scion that is destroyed rather than taken: once its health is gone it runs the heavy floor trigger under it
// and sets off nine explosions over 90 ticks, shaking the camera, then stays invisible and inactive. The tick count
// is not saved, so a savegame taken during the sequence starts it again.
class ScionPiece3 final : public ModelObject
{
public:
  ScionPiece3(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  ScionPiece3(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ScionPiece3() override;

  void update() override;

private:
  int32_t m_counter = 0;
};

// A scion model the player takes with the alternative player model's first animation and a cinematic camera at
// right angles to the player.
class ScionPiece4 final : public ModelObject
{
public:
  ScionPiece4(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  ScionPiece4(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ScionPiece4() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};

// The scion's pedestal: solid, it pushes the player out.
class ScionHolder final : public ModelObject
{
public:
  ScionHolder(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  ScionHolder(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ScionHolder() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
