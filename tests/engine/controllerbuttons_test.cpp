/*
 * Tests loading controller button icons from a YAML file of layouts, each mapping tagged gamepad
 * buttons or axes to pictures. Each picture is scaled to the icon height, placed in a
 * MultiTextureAtlas and handed to a sprite-mesh builder. MeshRecorder stands in for that builder
 * so its calls and labels can be checked. The fixture writes two one-colour pictures and a YAML
 * with a repeated PS layout into a temporary folder before each test. Cases cover placement and
 * scaling numbers, premultiplied pixels, a layout-only atlas, errors from bad files and pictures,
 * and the shipped icon set.
 */
#include "engine/controllerbuttons.h"
#include "core/quoted.h"
#include "render/texture/textureatlas.h"
#include "serialization/exception.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "zemgl/gl/cimgwrapper.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using engine::ControllerButtonInput;
using hid::GlfwAxis;
using hid::GlfwGamepadButton;

// Wraps a button as the input key the icon maps use; axis does the same for axes.
ControllerButtonInput button(GlfwGamepadButton value)
{
  return hid::NamedEnum<GlfwGamepadButton>{value};
}

ControllerButtonInput axis(GlfwAxis value)
{
  return hid::NamedEnum<GlfwAxis>{value};
}

// One call of the sprite-mesh builder.
struct MeshCall
{
  float x0, y0, x1, y1;
  glm::vec2 uv0, uv1;
  std::uint16_t textureIndex;
  std::string label;
};

// Records the builder's calls and hands out opaque, distinct mesh handles; the icon loader never looks into a mesh.
struct MeshRecorder
{
  // Each mesh is an aliasing shared_ptr onto a fresh int it owns, so the handles are distinct per
  // call and free themselves; nothing reads through them as a Mesh.
  engine::SpriteMeshBuilder builder()
  {
    return [this](float x0, float y0, float x1, float y1, const glm::vec2& uv0, const glm::vec2& uv1,
             std::uint16_t textureIndex, const std::string& label)
    {
      calls.push_back({x0, y0, x1, y1, uv0, uv1, textureIndex, label});
      auto owner = std::make_shared<int>(0);
      return std::shared_ptr<render::scene::Mesh>{owner, reinterpret_cast<render::scene::Mesh*>(owner.get())};
    };
  }

  std::vector<MeshCall> calls;
};

// A picture of one colour.
void writePicture(const std::filesystem::path& path, int width, int height, std::array<std::uint8_t, 4> colour)
{
  gl::CImgWrapper image{width, height};
  for(int y = 0; y < height; ++y)
    for(int x = 0; x < width; ++x)
      image.pixel(x, y).channels = colour;
  image.savePng(path.string());
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
  // Binary mode writes the text byte for byte.
  std::ofstream file{path, std::ios::binary};
  file << text;
}

// PS appears twice, and LeftX comes before A in the first PS layout, so the tests can see which
// duplicate wins and how inputs are ordered.
const std::string ButtonsYaml = R"(layouts:
  - name: PS
    icons:
      - key: !<GlfwAxis> LeftX
        value: wide.png
      - key: !<GlfwGamepadButton> A
        value: square.png
  - name: XBox
    icons:
      - key: !<GlfwGamepadButton> B
        value: square.png
  - name: PS
    icons:
      - key: !<GlfwGamepadButton> Y
        value: wide.png
)";

class ControllerButtonsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // A half-transparent square and an opaque picture wider than it is tall, for the premultiply
    // and width-scaling checks.
    writePicture(folder.path() / "square.png", 64, 64, {200, 100, 50, 128});
    writePicture(folder.path() / "wide.png", 100, 48, {10, 20, 30, 255});
    writeText(folder.path() / "buttons.yaml", ButtonsYaml);
  }

  testsupport::TemporaryFolder folder;
  MeshRecorder meshes;
};

TEST_F(ControllerButtonsTest, LoadsScalesAndPlacesEveryIconOfEveryLayout)
{
  const testsupport::LogCapture log;
  // false keeps the page pixels, which the premultiply check reads.
  render::MultiTextureAtlas atlas{3072, false};
  const auto icons = engine::loadControllerButtonIcons(atlas, folder.path() / "buttons.yaml", meshes.builder());

  // One debug line per layout entry, the repeated PS included.
  EXPECT_EQ(
    log.messages(boost::log::trivial::debug), (std::vector<std::string>{"Loading controller buttons: PS",
                                                "Loading controller buttons: XBox", "Loading controller buttons: PS"}));

  // The second PS layout is placed and built, but only the first one is kept.
  ASSERT_EQ(meshes.calls.size(), 4u);
  std::vector<std::string> labels;
  for(const auto& call : meshes.calls)
    labels.push_back(call.label);
  // Labels read controller-<layout>-<input>, and A is built before LeftX despite the YAML order.
  EXPECT_EQ(labels,
    (std::vector<std::string>{"controller-PS-A", "controller-PS-LeftX", "controller-XBox-B", "controller-PS-Y"}));
  ASSERT_EQ(icons.size(), 2u);
  ASSERT_EQ(icons.at("PS").size(), 2u);
  EXPECT_EQ(icons.at("PS").begin()->first, button(GlfwGamepadButton::A)) << "buttons before axes";
  EXPECT_FALSE(icons.at("PS").contains(button(GlfwGamepadButton::Y)));
  ASSERT_EQ(icons.at("XBox").size(), 1u);

  // 64 x 64 becomes 32 x 32 and lands first, at (16, 16) inside its border.
  const auto& a = icons.at("PS").at(button(GlfwGamepadButton::A));
  EXPECT_EQ(a.textureId, 0);
  // A uv is the pixel position plus half a texel, over the 3072 page: 16 + 0.5.
  EXPECT_EQ(a.uv0, glm::vec2(16.5f / 3072, 16.5f / 3072));
  EXPECT_EQ(a.uv1, glm::vec2(16.5f / 3072 + 32.0f / 3072, 16.5f / 3072 + 32.0f / 3072));
  // The 32 rows run from -15 to 17; the builder received y0 15 and y1 -17, the same span with y
  // negated.
  EXPECT_EQ(a.render0, glm::ivec2(0, -15));
  EXPECT_EQ(a.render1, glm::ivec2(32, 17));
  ASSERT_NE(a.yBoundMesh, nullptr);
  // One builder call serves both meshes, which is why four icons make four calls.
  EXPECT_EQ(a.yBoundMesh, a.billboardMesh);
  const auto& aCall = meshes.calls[0];
  EXPECT_EQ((std::array{aCall.x0, aCall.y0, aCall.x1, aCall.y1}), (std::array{0.0f, 15.0f, 32.0f, -17.0f}));
  EXPECT_EQ(aCall.uv0, a.uv0);
  EXPECT_EQ(aCall.uv1, a.uv1);
  EXPECT_EQ(aCall.textureIndex, 0);

  // 100 x 48 becomes 66 x 32 (100 * 32 / 48, truncated).
  const auto& leftX = icons.at("PS").at(axis(GlfwAxis::LeftX));
  EXPECT_EQ(leftX.render1, glm::ivec2(66, 17));
  // Right of A's bordered 64 x 64 cell, in the strip of the same height.
  EXPECT_EQ(leftX.uv0, glm::vec2(80.5f / 3072, 16.5f / 3072));
  EXPECT_EQ(leftX.uv1, leftX.uv0 + glm::vec2(66.0f / 3072, 32.0f / 3072));
  EXPECT_EQ((std::array{meshes.calls[1].x1, meshes.calls[1].y1}), (std::array{66.0f, -17.0f}));
  // Distinct handles show that each icon got its own builder call.
  EXPECT_NE(leftX.yBoundMesh, a.yBoundMesh);

  // The page holds the scaled picture with its colour premultiplied in linear light: 200, 100 and 50 at alpha 128
  // become the sRGB encoding of their linear values times 128 / 255.
  const auto& page = atlas.getAtlases().at(0).getImage();
  ASSERT_NE(page, nullptr);
  const std::array<std::uint8_t, 4> premultiplied{147, 72, 34, 128};
  // Points at the corners and inside of A's 32 x 32 area, 16..47.
  for(const glm::ivec2 at : {glm::ivec2{16, 16}, glm::ivec2{31, 40}, glm::ivec2{47, 47}})
  {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    for(int c = 0; c < 4; ++c)
      EXPECT_NEAR((*page)(at.x, at.y, c), premultiplied[static_cast<std::size_t>(c)], 1);
  }
}

TEST_F(ControllerButtonsTest, LayoutOnlyAtlasGivesTheSameSpritesWithoutPixels)
{
  render::MultiTextureAtlas imageAtlas{256, false};
  render::MultiTextureAtlas layoutAtlas{256, true};
  // The same YAML goes into a pixel atlas and a layout-only one, and the sprites must match field
  // for field.
  const auto fromImages =
    engine::loadControllerButtonIcons(imageAtlas, folder.path() / "buttons.yaml", meshes.builder());
  const auto fromLayout =
    engine::loadControllerButtonIcons(layoutAtlas, folder.path() / "buttons.yaml", meshes.builder());

  ASSERT_EQ(fromImages.size(), fromLayout.size());
  for(const auto& [name, sprites] : fromImages)
  {
    for(const auto& [input, sprite] : sprites)
    {
      const auto& other = fromLayout.at(name).at(input);
      EXPECT_EQ(sprite.textureId, other.textureId);
      EXPECT_EQ(sprite.uv0, other.uv0);
      EXPECT_EQ(sprite.uv1, other.uv1);
      EXPECT_EQ(sprite.render1, other.render1);
    }
  }
  ASSERT_EQ(layoutAtlas.getAtlases().size(), imageAtlas.getAtlases().size());
  // The layout-only page keeps no image, though it has as many pages.
  EXPECT_EQ(layoutAtlas.getAtlases()[0].getImage(), nullptr);
}

TEST_F(ControllerButtonsTest, BadFilesAndPicturesFailWithClearErrors)
{
  writePicture(folder.path() / "thin.png", 1, 40, {1, 2, 3, 255});
  writePicture(folder.path() / "huge.png", 300, 32, {1, 2, 3, 255});
  // Wraps one input and one picture into a single PS layout.
  const auto layoutWith = [](const std::string& key, const std::string& picture)
  {
    return "layouts:\n  - name: PS\n    icons:\n      - key: " + key + "\n        value: " + picture + "\n";
  };

  struct Case
  {
    std::string what;
    std::string yaml; // empty: no file
    std::string expected;
  };
  // expected is a substring of the error message; for the missing file only the file's name needs
  // to appear.
  const std::vector<Case> cases = {
    {"missing file", "", "case.yaml"},
    {"no layouts", "config: 1\n", "Node layouts not defined"},
    {"layout without icons", "layouts:\n  - name: PS\n", "Node icons not defined"},
    {"unknown button", layoutWith("!<GlfwGamepadButton> Z", "square.png"),
      "expected one of the names: A, B, X, Y, LeftBumper"},
    {"untagged input", layoutWith("A", "square.png"), "No variant could be serialized"},
    {"missing picture", layoutWith("!<GlfwGamepadButton> A", "nothere.png"), "nothere.png"},
    {"picture too narrow", layoutWith("!<GlfwGamepadButton> A", "thin.png"),
      "Controller button picture " + core::quoted(folder.path() / "thin.png") +
        " of 1 x 40 pixels is too narrow to scale to the icon height"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto path = folder.path() / "case.yaml";
    // The previous case's file is removed first, so the missing-file case finds none.
    std::filesystem::remove(path);
    if(!c.yaml.empty())
      writeText(path, c.yaml);
    const testsupport::LogCapture log;
    render::MultiTextureAtlas atlas{256, false};
    try
    {
      (void)engine::loadControllerButtonIcons(atlas, path, meshes.builder());
      ADD_FAILURE() << "expected an error";
    }
    catch(const std::exception& e)
    {
      EXPECT_NE(std::string{e.what()}.find(c.expected), std::string::npos) << e.what();
    }
  }

  // A picture that is wider than a page with its border fails the atlas' contract.
  const testsupport::LogCapture log;
  writeText(folder.path() / "huge.yaml", layoutWith("!<GlfwGamepadButton> A", "huge.png"));
  // huge.png stays 300 wide at its own 32-pixel height, more than the 256 page can hold.
  render::MultiTextureAtlas atlas{256, true};
  EXPECT_THROW(
    (void)engine::loadControllerButtonIcons(atlas, folder.path() / "huge.yaml", meshes.builder()), gsl_lite::fail_fast);
  // The contract failure logs the expression that failed.
  EXPECT_TRUE(log.contains("position.has_value()"));
}
} // namespace

namespace
{
TEST(ShippedControllerButtons, EveryInputOfBothLayoutsHasAnIconAndTheDefaultLayoutExists)
{
  // Layout only: the shipped pictures are placed without keeping pixels.
  render::MultiTextureAtlas atlas{3072, true};
  MeshRecorder meshes;
  const auto icons = engine::loadControllerButtonIcons(
    atlas, testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "button-icons" / "buttons.yaml", meshes.builder());

  // "PS" is the layout the default input mappings name.
  ASSERT_EQ(icons.size(), 2u);
  for(const char* layout : {"PS", "Generic"})
  {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(icons.contains(layout));
    const auto& sprites = icons.at(layout);
    // Both layouts have an icon for every gamepad button name and every axis name.
    EXPECT_EQ(sprites.size(), std::size(hid::detail::gamepadButtonNames) + std::size(hid::detail::axisNames));
    for(const auto& [input, sprite] : sprites)
      EXPECT_EQ(sprite.render1.y - sprite.render0.y, engine::ControllerButtonIconHeight);
  }
}
} // namespace
