// Controller button icons: the pictures of "buttons.yaml", placed in the level's texture atlas, one sprite each.
#pragma once

#include "render/texture/sprite.h"
#include "hid/glfw_axes.h"
#include "hid/glfw_gamepad_buttons.h"
#include "hid/inputmappingconfig.h"
#include "serialization/map.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/variant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace render
{
class MultiTextureAtlas;
}

namespace render::material
{
class MaterialManager;
}

namespace render::scene
{
class Mesh;
}

namespace engine
{
// What an icon stands for: a gamepad button or a gamepad axis, stored by name. Buttons order before axes, each by
// value.
using ControllerButtonInput = std::variant<hid::NamedEnum<hid::GlfwGamepadButton>, hid::NamedEnum<hid::GlfwAxis>>;

// One set of icon pictures, e.g. for one make of gamepad. The input mapping sets name their layout in controllerType.
struct ControllerLayout
{
  std::string name;
  std::map<ControllerButtonInput, std::string> icons; // picture file names, relative to the folder of "buttons.yaml"

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("name", name, "icons", icons);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    ser("name", name, "icons", icons);
  }
};

// Every layout by name, each with one sprite per icon.
using ControllerButtonIcons = std::map<std::string, std::map<ControllerButtonInput, world::Sprite>>;

// Builds the textured quad of one icon: the scene graph's sprite-mesh builder with the sprite material. (x0, y0) and
// (x1, y1) are opposite corners in the sprite's plane with texture coordinates uv0 and uv1; textureIndex is the
// texture array layer.
using SpriteMeshBuilder = std::function<std::shared_ptr<render::scene::Mesh>(float x0, float y0, float x1, float y1,
  const glm::vec2& uv0, const glm::vec2& uv1, std::uint16_t textureIndex, const std::string& label)>;

// Icons are scaled to this height in pixels, keeping their aspect ratio.
inline constexpr int ControllerButtonIconHeight = 32;

// Reads configFile ("buttons.yaml": the root key "layouts" with a list of ControllerLayout), loads every picture,
// scales it to ControllerButtonIconHeight, premultiplies its alpha and places it in the atlas (the pixels only when the
// atlas is not layout-only). A later layout of a name already read is placed but left out of the result. Throws the
// serialization errors of a missing or malformed file, the image loader's errors of a picture that cannot be loaded,
// and std::runtime_error naming a picture that scales to no width; a picture wider than an atlas page fails the
// atlas' contract.
[[nodiscard]] ControllerButtonIcons loadControllerButtonIcons(
  render::MultiTextureAtlas& atlas, const std::filesystem::path& configFile, const SpriteMeshBuilder& buildMesh);

// The controller icons' part of building a level's texture atlas: loads "button-icons/buttons.yaml" of the engine
// data folder (which must exist: std::runtime_error "required file not found" otherwise) into the atlas it is given,
// drawing each icon with the billboard sprite material (lighting mode 0), and keeps the layouts read in icons, which
// must outlive the returned function.
[[nodiscard]] std::function<void(render::MultiTextureAtlas&)> makeControllerIconPlacement(
  render::material::MaterialManager& materialManager, std::filesystem::path engineDataDir, ControllerButtonIcons& icons);
} // namespace engine
