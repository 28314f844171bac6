// Objects that other objects create during play, such as the darts of a dart gun.
#pragma once

#include "core/angle.h"
#include "core/id.h"
#include "core/vec.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/world.h"
#include "loader/file/item.h"
#include "object.h"
#include "render/scene/node.h"

#include <memory>

namespace engine::objects
{
// A new object of class T (built by its level constructor) for the item type in the room, with the heading and
// position, named "#" + the number of dynamic objects + " " + the type's name. It joins the object manager's
// dynamic objects: no id, never saved. Null, and nothing done, when the level has no model of the type.
template <typename T>
[[nodiscard]] std::shared_ptr<T> createDynamicObject(world::World& level, QX1ItemId type,
  const gsl_lite::not_null<const world::Room*>& room, core::Angle heading,
  const core::GenericVec<core::Length>& position)
{
  const core::TypeId typeId{static_cast<uint16_t>(type)};
  const auto* model = level.findAnimatedModelForType(typeId);
  if(model == nullptr)
    return nullptr;

  loader::file::Item item;
  item.type = typeId;
  item.room = static_cast<uint16_t>(-1);
  item.position = position;
  item.rotation = heading;
  auto& objectManager = level.getObjectManager();
  auto object = std::make_shared<T>(formatObjectName(typeId, objectManager.getDynamicObjects().size()),
    gsl_lite::make_not_null(static_cast<ObjectWorld*>(&level)), room, item, gsl_lite::make_not_null(model));
  objectManager.registerDynamicObject(gsl_lite::make_not_null(std::shared_ptr<Object>{object}));
  render::scene::addChild(gsl_lite::make_not_null(room->node), gsl_lite::make_not_null(object->getNode()));
  return object;
}
} // namespace engine::objects
