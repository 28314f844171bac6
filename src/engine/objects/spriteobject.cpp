/*
 * A flat sprite in the scene: m_node carries the object's pose and m_displayNode below it shows
 * the sprite's mesh. createModel sets the mesh, the ambient lighting, a binder choosing the room's
 * lights or an empty buffer at draw time, and an optional upward offset; it runs at construction
 * from a level item, after replaceSprite and after deserialize. The level-item constructor
 * attaches m_node to the room's node, and the destructor detaches it. The location constructor
 * leaves the sprite unset until deserialize provides it.
 */
#include "spriteobject.h"

#include "engine/skeletalmodelworld.h"
#include "engine/world/room.h"
#include "loader/file/item.h"
#include "render/material/uniformparameter.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/texture/sprite.h"
#include "serialization/exception.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/string.h"
#include "serialization/vector_element.h"

#include <boost/throw_exception.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <stdexcept>

namespace engine::objects
{
SpriteObject::SpriteObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
  const gsl_lite::not_null<const world::Sprite*>& sprite, bool billboard)
    : Object{world, room, item, hasUpdateFunction}
    , m_node{std::make_shared<render::scene::Node>(name)}
    , m_displayNode{std::make_shared<render::scene::Node>(name + "-display")}
    , m_sprite{sprite}
    , m_brightness{toBrightness(item.shade1)}
    , m_billboard{billboard}
{
  // The model is made before the nodes are linked; it needs only the sprite, brightness and world.
  createModel();
  gsl_Expects(room->node != nullptr);
  render::scene::addChild(gsl_lite::make_not_null(room->node), gsl_lite::make_not_null(m_node));
  render::scene::addChild(gsl_lite::make_not_null(m_node), gsl_lite::make_not_null(m_displayNode));
  // Places m_node at the object's current pose.
  snapTransform();
}

SpriteObject::SpriteObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const Location& location, bool billboard)
    : Object{world, location}
    , m_node{std::make_shared<render::scene::Node>(name)}
    , m_displayNode{std::make_shared<render::scene::Node>(name + "-display")}
    , m_billboard{billboard}
{
  // Only the display node is linked here; this constructor gives m_node no parent.
  render::scene::addChild(gsl_lite::make_not_null(m_node), gsl_lite::make_not_null(m_displayNode));
}

SpriteObject::~SpriteObject()
{
  // Detaching removes the sprite from the room's scene when the object goes.
  render::scene::setParent(gsl_lite::make_not_null(m_node), nullptr);
}

std::shared_ptr<render::scene::Node> SpriteObject::getNode() const
{
  gsl_Expects(m_node != nullptr);
  return m_node;
}

bool SpriteObject::triggerSwitch(core::Frame /*timeout*/)
{
  // Sprites have no switch behaviour; every call throws.
  BOOST_THROW_EXCEPTION(std::runtime_error{"triggerSwitch called on sprite"});
}

void SpriteObject::replaceSprite(QX1ItemId type, const gsl_lite::not_null<const world::Sprite*>& sprite)
{
  m_sprite = sprite;
  m_state.type = core::TypeId{static_cast<uint16_t>(type)};
  // Rebuilds the mesh and lighting for the new sprite; the ambient is set again from the unchanged
  // brightness.
  createModel();
}

void SpriteObject::createModel()
{
  gsl_Expects(m_sprite != nullptr);
  // Camera-facing mesh for billboards, otherwise the mesh turning only about the vertical axis.
  m_displayNode->setRenderable(m_billboard ? m_sprite->billboardMesh : m_sprite->yBoundMesh);

  m_lighting.ambient = m_brightness;
  m_lighting.bind(*m_displayNode, m_world->getDynamicLightsSource());
  // the room's lights only while the lighting mode is active
  m_displayNode->bind("b_lights",
    render::material::BufferParameter::Binder{
      [this, emptyBuffer = getEmptyLightsBuffer()](const render::material::DrawnNode*,
        const render::material::MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
      {
        // The room is read when drawing, so after a move the new room's lights apply.
        const auto& roomLights = m_state.location.room->lightsBuffer;
        // Lighting mode 0, or a room without a lights buffer, binds the empty buffer captured when
        // the model was made.
        if(m_world->getSkeletalModelWorld().getLightingMode() != 0 && roomLights != nullptr)
          block.bind(*roomLights);
        else
          block.bind(*emptyBuffer);
      }});

  // A render1.y of 0 or below leaves the display node's local matrix as it was.
  if(const auto y1 = m_sprite->render1.y; y1 > 0)
    m_displayNode->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0.0f, static_cast<float>(y1), 0.0f}));
}

void SpriteObject::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  // The name is written as an attribute, followed by the sprite index and brightness.
  Object::serialize(ser);
  // "sprite": the index in the world's sprite list, or the null value
  ser("@name", m_node->getName(), "sprite", serialization::VectorElement{ser.context->getSprites(), m_sprite},
    "brightness", m_brightness);
}

void SpriteObject::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  Object::deserialize(ser);
  std::string name;
  ser("@name", name, "sprite", serialization::VectorElement{ser.context->getSprites(), m_sprite}, "brightness",
    m_brightness);
  // every sprite object shows a sprite
  if(m_sprite == nullptr)
  {
    serialization::Exception error{"expected a sprite, but got the null value"};
    error.addEnclosingKey("sprite");
    BOOST_THROW_EXCEPTION(error);
  }
  // The model is built only now that sprite and brightness are known.
  createModel();
  // Invisible trigger state hides the whole node, display node included.
  m_node->setVisible(m_state.triggerState != TriggerState::Invisible);
}
} // namespace engine::objects
