// Objects drawn as one flat sprite of the world geometry: items lying around and every type that has a sprite
// sequence but no object class.
#pragma once

#include "core/units.h"
#include "engine/items_qx1.h"
#include "engine/lighting.h"
#include "object.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>

namespace engine::world
{
struct Sprite;
}

namespace engine::objects
{
// A node placed at the object's pose with a display node below it that shows the sprite, standing on the origin.
class SpriteObject : public Object
{
public:
  // billboard: the camera-facing mesh, else the one turning about the vertical axis only. The brightness comes
  // from the item's shade.
  SpriteObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
    const gsl_lite::not_null<const world::Sprite*>& sprite, bool billboard);
  // The sprite and brightness arrive with deserialize.
  SpriteObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world, const Location& location,
    bool billboard);
  ~SpriteObject() override;

  void update() override
  {
  }
  [[nodiscard]] std::shared_ptr<render::scene::Node> getNode() const override;
  // Throws std::runtime_error "triggerSwitch called on sprite".
  bool triggerSwitch(core::Frame timeout) override;
  void updateLighting() override
  {
  }
  [[nodiscard]] core::BoundingBox getBoundingBox() const override
  {
    return {};
  }
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] gsl_lite::not_null<const world::Sprite*> getSprite() const
  {
    gsl_Expects(m_sprite != nullptr);
    return gsl_lite::not_null<const world::Sprite*>{m_sprite};
  }
  [[nodiscard]] core::Brightness getBrightness() const noexcept
  {
    return m_brightness;
  }
  [[nodiscard]] const std::shared_ptr<render::scene::Node>& getDisplayNode() const noexcept
  {
    return m_displayNode;
  }
  // Shows another sprite under another type; the brightness stays.
  void replaceSprite(QX1ItemId type, const gsl_lite::not_null<const world::Sprite*>& sprite);

private:
  void createModel();

  std::shared_ptr<render::scene::Node> m_node;
  std::shared_ptr<render::scene::Node> m_displayNode;
  const world::Sprite* m_sprite = nullptr;
  core::Brightness m_brightness{0.5f};
  bool m_billboard;
  // the ambient is the brightness when the model was made
  Lighting m_lighting;
};
} // namespace engine::objects
