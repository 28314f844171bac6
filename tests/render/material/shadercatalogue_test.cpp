// The shipped shader folder: every material variant the engine asks for compiles and links under the
// driver, and its program exposes every uniform, uniform block and storage block that the engine binds on
// it by name (the material manager's own parameters, the passes' and effects' mesh overrides and the
// world's node overrides), so that no binding is silently dropped.
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/material/shaderprogram.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "shaderfiles.h"
#include "support/logcapture.h"
#include "zemgl/gl/glfixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using render::material::MaterialManager;
using render::material::SpriteMaterialMode;
using MaterialPtr = MaterialManager::MaterialPtr;

// Names bound by the engine: uniforms "u_...", storage blocks "b_..." and the capitalised storage blocks
// listed in StorageBlocks; every other capitalised name is a uniform block.
using Names = std::vector<std::string>;

// Capitalised names are uniform blocks unless listed here; "b_" names are always storage blocks.
bool isStorageBlock(const std::string& name)
{
  return name.starts_with("b_") || name == "BoneTransform" || name == "NextBoneTransform";
}

// Concatenation that keeps order and duplicates; a is taken by value and returned extended.
Names operator+(Names a, const Names& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Names shared by several variants: lighting, bone matrices and the inter-tick factor, and noise
// and time.
const Names Lighting{"u_lightAmbient", "b_lights", "b_dynLights"};
const Names Bones{"BoneTransform", "NextBoneTransform", "u_interTickFactor"};
const Names NoiseAndTime{"u_noise", "u_time"};
// The effect passes' own overrides reach a program only where it declares them; "u_input" it must.
const Names Effect{"u_input"};

// A label for SCOPED_TRACE, the getter that makes the material and the names its program must
// expose.
struct Variant
{
  std::string label;
  std::function<MaterialPtr(MaterialManager&)> get;
  Names names;
};

std::vector<Variant> variants()
{
  const auto smooth = []()
  {
    return true;
  };
  const auto lightingMode = []()
  {
    return 1;
  };
  std::vector<Variant> result;
  // All 16 geometry flag combinations, labelled by their flags as digits in call order, so
  // "geometry 0101" is skeletal and opaque; only the skeletal ones must expose the bone blocks.
  for(const bool inWater : {false, true})
    for(const bool skeletal : {false, true})
      for(const bool roomShadowing : {false, true})
        for(const bool opaque : {false, true})
          result.push_back({"geometry " + std::to_string(inWater) + std::to_string(skeletal) +
                              std::to_string(roomShadowing) + std::to_string(opaque),
            [=](MaterialManager& m) { return m.getGeometry(inWater, skeletal, roomShadowing, opaque, smooth, lightingMode); },
            Names{"u_diffuseTextures", "u_lightingMode", "Transform", "Camera", "CSM", "CSMVSM"} + Lighting +
              NoiseAndTime + (skeletal ? Bones : Names{})});
  // Instanced billboards bind no "Transform", so only the other two modes must expose it.
  for(const auto mode :
    {SpriteMaterialMode::YAxisBound, SpriteMaterialMode::Billboard, SpriteMaterialMode::InstancedBillboard})
    result.push_back({"sprite " + std::to_string(static_cast<int>(mode)),
      [=](MaterialManager& m) { return m.getSprite(mode, lightingMode); },
      Names{"u_diffuseTextures", "u_lightingMode", "Camera"} + Lighting +
        (mode == SpriteMaterialMode::InstancedBillboard ? Names{} : Names{"Transform"})});
  // Shadow depth takes a single u_mvp, while plain depth binds the node transform, the camera and
  // the textures.
  for(const bool skeletal : {false, true})
  {
    result.push_back({"csm depth " + std::to_string(skeletal),
      [=](MaterialManager& m) { return m.getCSMDepthOnly(skeletal, smooth); },
      Names{"u_mvp"} + (skeletal ? Bones : Names{})});
    result.push_back({"depth " + std::to_string(skeletal),
      [=](MaterialManager& m) { return m.getDepthOnly(skeletal, smooth); },
      Names{"Transform", "Camera", "u_diffuseTextures"} + (skeletal ? Bones : Names{})});
  }
  result.push_back({"ghost", [=](MaterialManager& m) { return m.getGhost(smooth); },
    Names{"Transform", "Camera", "u_color"} + Bones});
  result.push_back({"ghost name", [](MaterialManager& m) { return m.getGhostName(); },
    {"Transform", "Camera", "u_color", "u_texture"}});
  result.push_back({"water surface", [](MaterialManager& m) { return m.getWaterSurface(); },
    Names{"Camera"} + NoiseAndTime});
  result.push_back({"lightning", [](MaterialManager& m) { return m.getLightning(); }, {"Transform", "Camera"}});
  result.push_back({"dust", [](MaterialManager& m) { return m.getDust(); },
    Names{"Transform", "Camera", "u_baseColor"} + NoiseAndTime});

  // Four composition variants, in water or not, with depth of field or not.
  for(const bool inWater : {false, true})
    for(const bool dof : {false, true})
      result.push_back({"composition " + std::to_string(inWater) + std::to_string(dof),
        [=](MaterialManager& m) { return m.getWorldComposition(inWater, dof); },
        Names{"u_portalPosition", "u_portalPerturb", "u_geometryPosition", "u_texture", "u_waterColor",
          "u_waterDensity", "Camera"} +
          NoiseAndTime});
  result.push_back({"ui", [](MaterialManager& m) { return m.getUi(); }, {"u_input", "Camera"}});
  // Eight flat variants and two backdrops; "Camera" is required only with aspect correction on,
  // and u_alphaMultiplier only with the alpha flag on.
  for(const bool alpha : {false, true})
  {
    for(const bool invertY : {false, true})
      for(const bool aspect : {false, true})
        result.push_back({"flat " + std::to_string(alpha) + std::to_string(invertY) + std::to_string(aspect),
          [=](MaterialManager& m) { return m.getFlat(alpha, invertY, aspect); },
          Effect + (alpha ? Names{"u_alphaMultiplier"} : Names{}) + (aspect ? Names{"Camera"} : Names{})});
    result.push_back({"backdrop " + std::to_string(alpha), [=](MaterialManager& m) { return m.getBackdrop(alpha); },
      Effect + Names{"Camera"} + (alpha ? Names{"u_alphaMultiplier"} : Names{})});
  }
  // Several FXAA presets, each its own program.
  for(const uint8_t preset : {10, 15, 29, 39, 12})
    result.push_back(
      {"fxaa " + std::to_string(preset), [=](MaterialManager& m) { return m.getFXAA(preset); }, Effect});
  // Includes the extremes 100 and -100, which go into defines.
  for(const auto& [brightness, contrast] : std::vector<std::pair<int8_t, int8_t>>{{0, 0}, {-3, 5}, {100, -100}})
    result.push_back({"brightness contrast " + std::to_string(brightness) + " " + std::to_string(contrast),
      [=](MaterialManager& m) { return m.getBrightnessContrast(brightness, contrast); }, Effect});
  result.push_back({"crt 0", [](MaterialManager& m) { return m.getCRTV0(); }, Effect + NoiseAndTime});
  result.push_back({"crt 1", [](MaterialManager& m) { return m.getCRTV1(); }, Effect});
  result.push_back({"crt 2", [](MaterialManager& m) { return m.getCRTV2(); }, Effect});
  result.push_back({"velvia", [](MaterialManager& m) { return m.getVelvia(); }, Effect});
  result.push_back({"death", [](MaterialManager& m) { return m.getDeath(); }, Effect + Names{"u_strength"}});
  result.push_back({"film grain", [](MaterialManager& m) { return m.getFilmGrain(); }, Effect + NoiseAndTime});
  result.push_back({"lens", [](MaterialManager& m) { return m.getLensDistortion(); }, Effect + Names{"Camera"}});
  for(const bool ao : {false, true})
    for(const bool edges : {false, true})
      result.push_back({"masking " + std::to_string(ao) + std::to_string(edges),
        [=](MaterialManager& m) { return m.getMasking(ao, edges); },
        Effect + (ao ? Names{"u_ao"} : Names{}) + (edges ? Names{"u_edges"} : Names{})});
  result.push_back({"underwater", [](MaterialManager& m) { return m.getUnderwaterMovement(); },
    Effect + Names{"u_inWater", "u_time"}});
  result.push_back({"reflective", [](MaterialManager& m) { return m.getReflective(); },
    Effect + Names{"u_normal", "u_reflective"}});
  result.push_back({"bloom", [](MaterialManager& m) { return m.getBloom(); }, Effect + Names{"u_bloom"}});
  result.push_back({"bloom downsample", [](MaterialManager& m) { return m.getBloomDownsample(); }, Effect});
  result.push_back({"bloom upsample", [](MaterialManager& m) { return m.getBloomUpsample(); }, Effect});
  result.push_back({"hbao", [](MaterialManager& m) { return m.getHBAO(); },
    Names{"u_normals", "u_position", "Camera"} + NoiseAndTime});
  result.push_back(
    {"edge detection", [](MaterialManager& m) { return m.getEdgeDetection(); }, {"u_normals", "u_depth"}});
  result.push_back({"edge dilation", [](MaterialManager& m) { return m.getEdgeDilation(); }, {"u_edges"}});
  result.push_back({"vsm square", [](MaterialManager& m) { return m.getVSMSquare(); }, {"u_shadow"}});
  // The blurs of the shadow maps, the portal pass, the ambient occlusion and the bloom, both directions.
  for(const uint8_t dir : {1, 2})
  {
    result.push_back({"gauss 2/2 dir " + std::to_string(dir),
      [=](MaterialManager& m) { return m.getFastGaussBlur(2, dir, 2); }, Effect + Names{"u_blurDir"}});
    result.push_back({"gauss 4/3 dir " + std::to_string(dir),
      [=](MaterialManager& m) { return m.getFastGaussBlur(4, dir, 3); }, Effect + Names{"u_blurDir"}});
    result.push_back({"box 2/1 dir " + std::to_string(dir),
      [=](MaterialManager& m) { return m.getFastBoxBlur(2, dir, 1); }, Effect + Names{"u_blurDir"}});
    result.push_back({"box 2/3 dir " + std::to_string(dir),
      [=](MaterialManager& m) { return m.getFastBoxBlur(2, dir, 3); }, Effect + Names{"u_blurDir"}});
  }
  return result;
}

class ShaderCatalogueTest : public gltest::GlTest
{
};

TEST_F(ShaderCatalogueTest, EveryVariantBuildsAndExposesWhatTheEngineBinds)
{
  // A camera of its own, kept alive by the shared pointer the manager holds.
  auto camera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 20.0f, 20480.0f);
  MaterialManager manager{gsl_lite::make_shared<render::material::ShaderCache>(rendertest::engineShaderFolder()),
    gsl_lite::make_not_null(camera), []() { return 0.5f; },
    []()
    {
      return std::chrono::steady_clock::time_point{};
    }};
  // Textures and a CSM are set first, because geometry and depth materials fail without them.
  auto textures = gsl_lite::make_shared<MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 1, "textures");
  manager.setGeometryTextures(textures);
  manager.setCSM(gsl_lite::make_shared<render::scene::CSM>(4, manager));
  const auto node = std::make_shared<render::scene::Node>("node");

  // One capture spans every variant, for the checks after the loop.
  const testsupport::LogCapture log;
  for(const auto& variant : variants())
  {
    SCOPED_TRACE(variant.label);
    std::shared_ptr<render::material::Material> material;
    // If the getter throws, the failure is recorded, material stays null and the variant is
    // skipped.
    EXPECT_NO_THROW(material = variant.get(manager).get());
    if(material == nullptr)
      continue;
    auto& program = *material->getShaderProgram();
    for(const auto& name : variant.names)
    {
      // Dispatch by name: storage blocks first, then "u_" uniforms, and every other name as a
      // uniform block.
      const bool found = isStorageBlock(name)                  ? program.findShaderStorageBlock(name) != nullptr
                         : name.starts_with("u_")              ? program.findUniform(name) != nullptr
                                                               : program.findUniformBlock(name) != nullptr;
      EXPECT_TRUE(found) << name << " in " << program.getId();
    }
    // One draw's worth of parameter binding with the manager's own setters.
    const auto quad = render::scene::createScreenQuad(
      {0, 0}, {0, 0}, material, render::scene::Translucency::Opaque, "quad");
    // One bind with a node runs every binder of the material; a binder that throws fails the
    // variant.
    EXPECT_NO_THROW(material->bind(node.get(), *quad));
  }
  // No binder reported a name missing from its program, and the cache reported no failure.
  EXPECT_FALSE(log.contains("not found in program"));
  EXPECT_FALSE(log.contains("Failed"));
}
} // namespace
