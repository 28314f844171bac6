// Animated doors: while shut, the sectors under their wings are walls and their path-finding boxes are blocked.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "engine/world/sector.h"
#include "modelobject.h"

namespace engine::world
{
class LevelRecords;
struct Box;
struct Room;
} // namespace engine::world

namespace engine::objects
{
// Door1 to Door8. A door stands on the sector in front of a doorway; its wings reach into the sector behind it,
// one sector against its facing. That sector, the same one in the alternate room, and the sectors at the door's
// own position in the room beyond the doorway (and its alternate) are walls while the door is shut (state 0) and
// as the level built them once it leaves state 0 while triggered; the door closes them again once it leaves state
// 1 while not triggered. A door is built shut. It pushes the player out of its geometry.
class Door final : public ModelObject
{
public:
  // One sector a door blocks and restores.
  struct Info
  {
    // the live sector; null when the info is not used
    world::Sector* wingsSector = nullptr;
    // the sector as the level built it
    world::Sector originalSector = makeWallSector();
    // the box to block while shut; null when there is none or it is not blockable
    const world::Box* box = nullptr;

    // The room's sector at the position ("wingsSector != nullptr") as the world's own record, and the box of the
    // sector behind its portal (or its own box).
    void init(world::LevelRecords& records, const world::Room& room, const core::GenericVec<core::Length>& position);
    // The live sector becomes a wall and the box blocked; nothing without a sector.
    void close(world::LevelRecords& records);
    // The live sector as the level built it and the box unblocked; nothing without a sector.
    void open(world::LevelRecords& records);

    // A solid sector: no floor data, portal, box or rooms above and below, both heights at the wall height.
    [[nodiscard]] static world::Sector makeWallSector();

    void serialize(const serialization::Serializer<ObjectWorld>& ser) const;
    void deserialize(const serialization::Deserializer<ObjectWorld>& ser);
  };

  Door(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Door(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Door() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  // After the model-object keys: "info", "alternateInfo", "target", "alternateTarget", "wingsPosition". Loading
  // finds the live sectors again once the whole document is read, each in the room record built at the place it
  // was made from, wherever swaps have taken that record; it opens and closes nothing.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] const Info& getInfo() const noexcept
  {
    return m_info;
  }
  [[nodiscard]] const Info& getAlternateInfo() const noexcept
  {
    return m_alternateInfo;
  }
  [[nodiscard]] const Info& getTarget() const noexcept
  {
    return m_target;
  }
  [[nodiscard]] const Info& getAlternateTarget() const noexcept
  {
    return m_alternateTarget;
  }
  [[nodiscard]] const core::GenericVec<core::Length>& getWingsPosition() const noexcept
  {
    return m_wingsPosition;
  }

private:
  void openAll();
  void closeAll();

  Info m_info;
  Info m_alternateInfo;
  Info m_target;
  Info m_alternateTarget;
  core::GenericVec<core::Length> m_wingsPosition;
};
} // namespace engine::objects
