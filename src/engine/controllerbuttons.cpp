/*
 * Reads the controller layouts of "buttons.yaml" and loads each listed picture, scaled and
 * premultiplied. It places each picture in a texture atlas and turns it into a sprite whose quad
 * comes from the mesh builder it is given, giving a map from layout name to that layout's sprites
 * by input. makeControllerIconPlacement wraps this in a function that a level's atlas build calls
 * later. That function finds the config file under the engine data folder at call time and writes
 * the result into the caller's icon map, which it holds by reference.
 */
#include "engine/controllerbuttons.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "render/material/materialmanager.h"
#include "render/scene/sprite.h"
#include "render/texture/textureatlas.h"
#include "serialization/vector.h"
#include "serialization/yamldocument.h"
#include "util/helpers.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine
{
namespace
{
// Icon pictures sit this many pixels above the anchor's line.
constexpr int IconBaseline = 15;

// "buttons.yaml" needs nothing from its reader.
struct ButtonsFileContext
{
};

// The label part of an icon's mesh name: the enum name of the gamepad button or axis; a variant
// holding neither alternative throws.
std::string inputName(const ControllerButtonInput& input)
{
  if(const auto* button = std::get_if<hid::NamedEnum<hid::GlfwGamepadButton>>(&input))
    return hid::EnumUtil<hid::GlfwGamepadButton>::nameOf(button->get());
  if(const auto* axis = std::get_if<hid::NamedEnum<hid::GlfwAxis>>(&input))
    return hid::EnumUtil<hid::GlfwAxis>::nameOf(axis->get());
  BOOST_THROW_EXCEPTION(std::runtime_error{"invalid controller button configuration"});
}

// The picture scaled to the icon height and premultiplied.
gl::CImgWrapper loadIcon(const std::filesystem::path& path)
{
  gl::CImgWrapper image{path};
  // The width that keeps the aspect ratio, formed in 64 bits; the max with 1 keeps a zero-height
  // picture from dividing by zero. Example: 100 x 50 pixels gives 100 * 32 / 50 = 64, so the icon
  // becomes 64 x 32; 10 x 400 gives 0 and throws below.
  const auto width =
    static_cast<std::int64_t>(image.width()) * ControllerButtonIconHeight / std::max(image.height(), 1);
  if(width < 1)
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"Controller button picture " + core::quoted(path) + " of " + std::to_string(image.width()) +
                         " x " + std::to_string(image.height()) + " pixels is too narrow to scale to the icon height"});
  // narrow throws when the scaled width does not fit in an int.
  image.resize({gsl_lite::narrow<int>(width), ControllerButtonIconHeight});
  image.premultiplyAlpha();
  return image;
}
} // namespace

ControllerButtonIcons loadControllerButtonIcons(
  render::MultiTextureAtlas& atlas, const std::filesystem::path& configFile, const SpriteMeshBuilder& buildMesh)
{
  std::vector<ControllerLayout> layouts;
  {
    ButtonsFileContext context;
    // The document lives only in this block, so it is destroyed before any picture is loaded.
    const serialization::YAMLDocument<true> document{configFile};
    document.deserialize("layouts", &context, layouts);
  }

  const auto folder = configFile.parent_path();
  const auto pageSize = static_cast<float>(atlas.getPageSize());
  ControllerButtonIcons result;
  for(const auto& layout : layouts)
  {
    BOOST_LOG_TRIVIAL(debug) << "Loading controller buttons: " << layout.name;

    std::map<ControllerButtonInput, world::Sprite> sprites;
    for(const auto& [input, fileName] : layout.icons)
    {
      auto image = loadIcon(folder / fileName);
      const glm::ivec2 size{image.width(), image.height()};
      // A layout-only atlas just reserves a place of this size; any other atlas also copies the
      // pixels in. Either way the result is the page index and pixel position used for the texture
      // coordinates.
      const auto [page, position] = atlas.isOnlyLayout() ? atlas.put(size) : atlas.put(image);

      world::Sprite sprite;
      sprite.textureId = gsl_lite::narrow<std::uint16_t>(page);
      // The half-pixel offset moves uv0 to the centre of the first texel: position (64, 0) on a
      // 1024-pixel page gives (64.5 / 1024, 0.5 / 1024).
      sprite.uv0 = (glm::vec2{position} + 0.5f) / pageSize;
      sprite.uv1 = sprite.uv0 + glm::vec2{size} / pageSize;
      sprite.render0 = {0, -IconBaseline};
      sprite.render1 = {size.x, size.y - IconBaseline};
      // The quad uses the render box's x range with its y values negated: a 32-pixel icon has
      // render y -15..17 and mesh y 15..-17.
      const auto mesh = buildMesh(0.0f, static_cast<float>(IconBaseline), static_cast<float>(size.x),
        static_cast<float>(IconBaseline - size.y), sprite.uv0, sprite.uv1, sprite.textureId,
        "controller-" + layout.name + "-" + inputName(input));
      // Both sprite meshes share the one quad.
      sprite.yBoundMesh = mesh;
      sprite.billboardMesh = mesh;
      sprites.emplace(input, std::move(sprite));
    }
    // emplace leaves an existing entry alone, so a repeated layout name keeps the first one's
    // sprites even though the later pictures already went into the atlas.
    result.emplace(layout.name, std::move(sprites));
  }
  return result;
}

std::function<void(render::MultiTextureAtlas&)> makeControllerIconPlacement(
  render::material::MaterialManager& materialManager, std::filesystem::path engineDataDir, ControllerButtonIcons& icons)
{
  // The material manager and the icon map are captured by reference and must outlive the returned
  // function; the data path is moved in.
  return [&materialManager, engineDataDir = std::move(engineDataDir), &icons](render::MultiTextureAtlas& atlas)
  {
    // Checked on each call, so a missing file fails the atlas build rather than the making of this
    // function.
    const auto configFile = util::ensureFileExists(engineDataDir / "button-icons" / "buttons.yaml");
    const auto material = materialManager.getSprite(render::material::SpriteMaterialMode::Billboard,
      []
      {
        return 0;
      });
    icons = loadControllerButtonIcons(atlas, configFile,
      [&material](float x0, float y0, float x1, float y1, const glm::vec2& uv0, const glm::vec2& uv1,
        std::uint16_t textureIndex, const std::string& label) -> std::shared_ptr<render::scene::Mesh>
      {
        return render::scene::createSpriteMesh(x0, y0, x1, y1, uv0, uv1, material, textureIndex, label).get();
      });
  };
}
} // namespace engine
