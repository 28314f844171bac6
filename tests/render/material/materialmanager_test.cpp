// The material manager: one shared material per kind and argument tuple (new ones for world geometry and
// depth), the parameters each kind binds and the values they write at draw time, the render states, the
// noise texture, the level's texture array and the shadow-map blocks.
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "shaderfiles.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"

#include <array>
#include <chrono>
#include <cstring>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using render::material::Material;
using render::material::MaterialManager;
using render::material::SpriteMaterialMode;
using MaterialPtr = MaterialManager::MaterialPtr;

// A copy of the engine's shader folder, for tests that break single files of it.
void copyEngineShaders(const rendertest::TempShaderFolder& folder)
{
  for(const auto& entry : std::filesystem::directory_iterator{rendertest::engineShaderFolder()})
    std::filesystem::copy_file(
      entry.path(), folder.path() / entry.path().filename(), std::filesystem::copy_options::overwrite_existing);
}

// A one-layer texture array of one colour, with a mip chain so that the mipmapping samplers sample it.
gsl_lite::not_null<std::shared_ptr<MaterialManager::GeometryTextures>> solidTextures(
  const gl::PremultipliedSRGBA8& colour)
{
  // The second argument is passed as 3 and the 16 texels below fill layer 0 of the 4×4 base; the
  // colour is premultiplied sRGB, so a default-constructed colour gives an all-zero layer.
  auto textures = gsl_lite::make_shared<MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 3, "geometry-textures");
  textures->assign(std::vector<gl::PremultipliedSRGBA8>(16, colour), 0);
  // Fills the smaller levels from level 0, so that mipmapping samplers read the same colour at
  // every level instead of undefined texels.
  textures->generateMipmaps();
  return textures;
}

class MaterialManagerTest : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    // GlTest::SetUp can skip the test or fail it, for example without a usable GL context;
    // returning here leaves manager null, and the test body does not run in either case.
    if(IsSkipped() || HasFatalFailure())
      return;
    m_camera = std::make_shared<render::scene::Camera>(glm::vec2{8, 8}, 1.0f, 100.0f);
    // Both callbacks capture this, so a test can change interTickFactor or elapsed between binds
    // and the manager picks up the new value at the next bind; the time point is elapsed past the
    // clock's epoch, so 1500 ms gives u_time 1500.
    manager = std::make_unique<MaterialManager>(
      gsl_lite::make_shared<render::material::ShaderCache>(rendertest::engineShaderFolder()), gsl_lite::make_not_null(m_camera),
      [this]() { return interTickFactor; }, [this]() { return std::chrono::steady_clock::time_point{elapsed}; });
    // A plain node with no parent, for the binders that read a node's transform.
    node = std::make_shared<render::scene::Node>("node");
  }

  void TearDown() override
  {
    // Drops the manager, and with it the materials it still holds, before the fixture's other
    // members go.
    manager.reset();
  }

  // Binds the material's parameters for a draw of node (or of no node) with a quad of that material.
  void bind(const MaterialPtr& material, bool withNode = true)
  {
    // The quad is a local; the material binds against it, and the quad is gone once bind returns.
    const auto quad = quadOf(material);
    // Passing no node exercises binders that need one: the "Transform" binder fails fast without
    // it, while full-screen effects bind fine.
    material->bind(withNode ? node.get() : nullptr, *quad);
  }

  static gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> quadOf(const MaterialPtr& material)
  {
    // Zero position and size; the mesh only carries the material and is never needed for its
    // geometry.
    return render::scene::createScreenQuad({0, 0}, {0, 0}, material.get(), render::scene::Translucency::Opaque, "quad");
  }

  static GLint location(const Material& material, const char* name)
  {
    // An inactive or misspelt name yields location -1; the glGetUniform read then fails with a GL
    // error and leaves the caller's -1 preset in place.
    return glGetUniformLocation(material.getShaderProgram()->getHandle().getHandle(), name);
  }

  static float uniformFloat(const Material& material, const char* name)
  {
    float value = -1;
    glGetUniformfv(material.getShaderProgram()->getHandle().getHandle(), location(material, name), &value);
    return value;
  }

  static int32_t uniformInt(const Material& material, const char* name)
  {
    GLint value = -1;
    glGetUniformiv(material.getShaderProgram()->getHandle().getHandle(), location(material, name), &value);
    return value;
  }

  // The buffer bound at a uniform block's binding index, read back.
  template <typename T> static T boundBlock(const Material& material, const std::string& block)
  {
    // EXPECT_NE does not stop the test, so a missing block is reported before the dereference
    // below.
    const auto* programBlock = material.getShaderProgram()->findUniformBlock(block);
    EXPECT_NE(programBlock, nullptr);
    GLint buffer = 0;
    // value() requires the program to have assigned the block a binding index; the buffer name
    // bound at that index is read back from the context.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(programBlock->getBinding().value()), &buffer);
    T value{};
    // Reads the first sizeof(T) bytes of that buffer, so T must match the block's layout for the
    // comparisons to mean anything.
    glGetNamedBufferSubData(static_cast<GLuint>(buffer), 0, sizeof(T), &value);
    return value;
  }

  std::shared_ptr<render::scene::Camera> m_camera;
  std::unique_ptr<MaterialManager> manager;
  std::shared_ptr<render::scene::Node> node;
  // The value the interpolated materials write while no override is alive; tests change it to show
  // it is read at every bind.
  float interTickFactor = 0.25f;
  std::chrono::steady_clock::duration elapsed{};
  // Passed wherever a material kind takes a smoothing getter; these tests check nothing that
  // depends on it.
  const std::function<bool()> smooth = []()
  {
    return false;
  };
  // Checked through u_lightingMode: a geometry bind must write 2.
  const std::function<int32_t()> lightingMode = []()
  {
    return 2;
  };
};

TEST(MaterialManagerNoiseTest, NoiseIsTheTopBytesOfTheStandardGenerator)
{
  const auto noise = render::material::createNoisePixels();
  // 128 × 128 texels, one pixel each.
  ASSERT_EQ(noise.size(), 128u * 128u);
  EXPECT_EQ(noise[0].channels, (std::array<uint8_t, 4>{208, 34, 231, 213}));
  EXPECT_EQ(noise[1].channels, (std::array<uint8_t, 4>{32, 248, 233, 56}));
  // A second call returns the same pixels, so the noise is deterministic and the drawn texture can
  // be checked against a fresh copy.
  EXPECT_EQ(noise, render::material::createNoisePixels());
}

TEST_F(MaterialManagerTest, NoiseTextureHoldsTheNoise)
{
  const auto& noise = manager->getNoiseTexture();
  ASSERT_EQ(noise->getTexture()->getSize(), glm::ivec2(128, 128));
  // Drawn texel for texel through the flat material.
  const auto flat = manager->getFlat(false, false, false);
  const auto quad = quadOf(flat);
  // A mesh-level override: the quad writes the noise texture into u_input at draw time, in place
  // of whatever the material would bind.
  quad->bind(
    "u_input", [&noise](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                 gl::Uniform& uniform) { uniform.set(noise); });
  const auto target = gltest::makeColorTarget({128, 128});
  target.framebuffer->bind();
  auto& wanted = gl::RenderState::getWantedState();
  // The wanted state starts from the defaults so that state left by earlier tests cannot change
  // the draw, and the framebuffer's own state (its viewport among it) is merged on top.
  wanted = gl::RenderState::getDefaults();
  wanted.merge(target.framebuffer->getRenderState());
  render::scene::RenderContext context{
    render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
  // No node: the flat material binds no "Transform", so nullptr is enough.
  quad->render(nullptr, context);
  target.framebuffer->unbind();

  const auto drawn = gltest::readPixels(*target.texture);
  const auto expected = render::material::createNoisePixels();
  // The first and second texels, one texel in the middle (128 × 64 + 77 = 8269, row 64 column 77
  // when rows are 128 wide) and the last, all compared channel for channel.
  for(const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{128 * 64 + 77}, expected.size() - 1})
    EXPECT_EQ(drawn.at(i), expected.at(i).channels) << i;
}

TEST_F(MaterialManagerTest, SharedKindsAreCachedPerArgumentTupleAndWorldKindsAreNew)
{
  // Geometry materials cannot be made without textures, so a solid set is installed first.
  manager->setGeometryTextures(solidTextures({}));
  // same compares the material pointers, sameProgram the shader programs, so a kind that makes a
  // new material on every call but reuses its program reads false, true.
  struct Case
  {
    const char* name;
    std::function<MaterialPtr()> first;
    std::function<MaterialPtr()> second;
    bool same;
    bool sameProgram;
  };
  // Short aliases keep the case table readable; each lambda calls the getter afresh.
  auto& m = *manager;
  const auto& s = smooth;
  const auto& l = lightingMode;
  const std::vector<Case> cases{
    {"sprite, same mode", [&]() { return m.getSprite(SpriteMaterialMode::Billboard, l); },
      [&]() { return m.getSprite(SpriteMaterialMode::Billboard, l); }, true, true},
    {"sprite, other mode", [&]() { return m.getSprite(SpriteMaterialMode::YAxisBound, l); },
      [&]() { return m.getSprite(SpriteMaterialMode::InstancedBillboard, l); }, false, false},
    {"geometry", [&]() { return m.getGeometry(false, false, true, true, s, l); },
      [&]() { return m.getGeometry(false, false, true, true, s, l); }, false, true},
    {"geometry, other flags", [&]() { return m.getGeometry(false, false, true, true, s, l); },
      [&]() { return m.getGeometry(true, true, false, false, s, l); }, false, false},
    {"shadow depth", [&]() { return m.getCSMDepthOnly(false, s); }, [&]() { return m.getCSMDepthOnly(false, s); },
      false, true},
    {"depth", [&]() { return m.getDepthOnly(true, s); }, [&]() { return m.getDepthOnly(true, s); }, false, true},
    {"ghost", [&]() { return m.getGhost(s); }, [&]() { return m.getGhost(s); }, true, true},
    {"water", [&]() { return m.getWaterSurface(); }, [&]() { return m.getWaterSurface(); }, true, true},
    {"dust", [&]() { return m.getDust(); }, [&]() { return m.getDust(); }, true, true},
    {"flat", [&]() { return m.getFlat(true, true, false); }, [&]() { return m.getFlat(true, true, false); }, true,
      true},
    {"flat, other tuple", [&]() { return m.getFlat(true, true, false); },
      [&]() { return m.getFlat(false, true, false); }, false, false},
    {"Gaussian blur directions", [&]() { return m.getFastGaussBlur(2, 1, 2); },
      [&]() { return m.getFastGaussBlur(2, 2, 2); }, false, true},
    {"box and Gaussian blur", [&]() { return m.getFastGaussBlur(2, 1, 2); },
      [&]() { return m.getFastBoxBlur(2, 1, 2); }, false, false},
    {"brightness and contrast swapped", [&]() { return m.getBrightnessContrast(-3, 5); },
      [&]() { return m.getBrightnessContrast(5, -3); }, false, false},
    {"composition", [&]() { return m.getWorldComposition(true, false); },
      [&]() { return m.getWorldComposition(true, false); }, true, true},
    {"masking", [&]() { return m.getMasking(true, false); }, [&]() { return m.getMasking(false, true); }, false, false},
    {"FXAA", [&]() { return m.getFXAA(12); }, [&]() { return m.getFXAA(12); }, true, true},
    {"backdrop", [&]() { return m.getBackdrop(false); }, [&]() { return m.getBackdrop(true); }, false, false},
    {"VSM square", [&]() { return m.getVSMSquare(); }, [&]() { return m.getVSMSquare(); }, true, true},
  };
  for(const auto& c : cases)
  {
    const auto first = c.first();
    const auto second = c.second();
    // Compares the shared pointers, that is, whether the same material object came back.
    EXPECT_EQ(first == second, c.same) << c.name;
    EXPECT_EQ(first->getShaderProgram() == second->getShaderProgram(), c.sameProgram) << c.name;
  }
  // The remaining single-material kinds build and are shared.
  for(const auto& getter :
    std::vector<std::function<MaterialPtr()>>{[&]() { return m.getUi(); }, [&]() { return m.getCRTV0(); },
      [&]() { return m.getCRTV1(); }, [&]() { return m.getCRTV2(); }, [&]() { return m.getVelvia(); },
      [&]() { return m.getDeath(); }, [&]() { return m.getFilmGrain(); }, [&]() { return m.getLensDistortion(); },
      [&]() { return m.getUnderwaterMovement(); }, [&]() { return m.getReflective(); }, [&]() { return m.getBloom(); },
      [&]() { return m.getHBAO(); }, [&]() { return m.getEdgeDetection(); }, [&]() { return m.getEdgeDilation(); },
      [&]() { return m.getBloomDownsample(); }, [&]() { return m.getBloomUpsample(); },
      [&]() { return m.getLightning(); },
      [&]()
      {
        return m.getGhostName();
      }})
    EXPECT_EQ(getter(), getter());
}

TEST_F(MaterialManagerTest, RenderStatesPerKind)
{
  using gl::api::BlendingFactor;
  // The premultiplied-alpha factors: One on the source side, one minus source alpha on the
  // destination side.
  const gl::RenderState::BlendFactors premultiplied{
    BlendingFactor::One, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha, BlendingFactor::OneMinusSrcAlpha};
  auto& m = *manager;

  // Full-screen passes that overwrite their target: no depth test or write, no blending, and
  // culling left unset, so it stays whatever the pass set.
  for(const auto& material : {m.getFlat(false, true, false), m.getHBAO(), m.getFastBoxBlur(2, 1, 1)})
  {
    const auto& state = material->getRenderState();
    EXPECT_EQ(state.getDepthTest(), false);
    EXPECT_EQ(state.getDepthWrite(), false);
    EXPECT_EQ(state.getBlend(0), false);
    EXPECT_FALSE(state.getCullFace().has_value());
  }
  // The flat material without an alpha multiplier still carries the premultiplied factors even
  // though blending is off; HBAO sets no factors at all.
  EXPECT_EQ(m.getFlat(false, true, false)->getRenderState().getBlendFactors(0), premultiplied);
  EXPECT_FALSE(m.getHBAO()->getRenderState().getBlendFactors(0).has_value());
  // Materials with an alpha multiplier, the UI and the alpha backdrop blend with premultiplied
  // alpha.
  for(const auto& material : {m.getFlat(true, false, false), m.getUi(), m.getBackdrop(true)})
  {
    EXPECT_EQ(material->getRenderState().getBlend(0), true);
    EXPECT_EQ(material->getRenderState().getBlendFactors(0), premultiplied);
  }
  // Dust and ghost names are depth-tested but never write depth, so they blend over the scene
  // without hiding what is drawn after them, and they draw both faces.
  for(const auto& material : {m.getDust(), m.getGhostName()})
  {
    const auto& state = material->getRenderState();
    EXPECT_EQ(state.getCullFace(), false);
    EXPECT_EQ(state.getBlend(0), true);
    EXPECT_EQ(state.getBlendFactors(0), premultiplied);
    EXPECT_EQ(state.getDepthTest(), true);
    EXPECT_EQ(state.getDepthWrite(), false);
  }
  // each material held while its state is read: a new one lives only as long as its pointer
  const auto waterMaterial = m.getWaterSurface();
  const auto& water = waterMaterial->getRenderState();
  EXPECT_EQ(water.getCullFace(), false);
  EXPECT_EQ(water.getBlend(0), false);
  EXPECT_EQ(water.getBlend(1), false);

  // Shadow depth writes and clamps depth and chooses front faces as the cull side, while leaving
  // the cull-face switch itself unset.
  const auto shadowMaterial = m.getCSMDepthOnly(true, smooth);
  const auto& shadow = shadowMaterial->getRenderState();
  EXPECT_EQ(shadow.getDepthTest(), true);
  EXPECT_EQ(shadow.getDepthWrite(), true);
  EXPECT_EQ(shadow.getDepthClamp(), true);
  EXPECT_EQ(shadow.getCullFaceSide(), gl::api::CullFaceMode::Front);
  EXPECT_FALSE(shadow.getCullFace().has_value());

  // These draw with whatever their pass sets.
  for(const auto& material : {m.getMasking(false, false), m.getUnderwaterMovement(), m.getLensDistortion(),
        m.getLightning(), m.getGhost(smooth)})
    EXPECT_EQ(material->getRenderState(), gl::RenderState{});
  // sprites are cut-outs drawn with the translucent things: both faces, their depth written
  for(const auto mode : {SpriteMaterialMode::Billboard, SpriteMaterialMode::YAxisBound,
        SpriteMaterialMode::InstancedBillboard})
  {
    const auto material = m.getSprite(mode, lightingMode);
    const auto& state = material->getRenderState();
    EXPECT_EQ(state.getCullFace(), false);
    EXPECT_EQ(state.getDepthWrite(), true);
  }
}

TEST_F(MaterialManagerTest, ClocksAndFactorsAreReadAtEveryDraw)
{
  manager->setGeometryTextures(solidTextures({}));
  // Geometry binds read the CSM blocks, so a CSM has to be set before those materials are bound.
  manager->setCSM(gsl_lite::make_shared<render::scene::CSM>(4, *manager));
  // The skeletal variants: the factor blends their bone matrices.
  const auto geometry = manager->getGeometry(false, true, false, true, smooth, lightingMode);
  const auto depth = manager->getDepthOnly(true, smooth);
  const auto shadow = manager->getCSMDepthOnly(true, smooth);
  const auto ghost = manager->getGhost(smooth);
  const auto water = manager->getWaterSurface();

  // 1.5 s past the clock's epoch; u_time reads 1500, so the time uniform is in milliseconds.
  elapsed = std::chrono::milliseconds{1500};
  bind(geometry);
  bind(water);
  EXPECT_FLOAT_EQ(uniformFloat(*geometry, "u_time"), 1500.0f);
  EXPECT_FLOAT_EQ(uniformFloat(*water, "u_time"), 1500.0f);
  EXPECT_EQ(uniformInt(*geometry, "u_lightingMode"), 2);

  // The four skeletal materials, each of which writes u_interTickFactor at bind.
  const std::vector<MaterialPtr> interpolated{geometry, depth, shadow, ghost};
  auto expectFactor = [&](float expected)
  {
    for(const auto& material : interpolated)
    {
      bind(material);
      EXPECT_FLOAT_EQ(uniformFloat(*material, "u_interTickFactor"), expected);
    }
  };
  // No override is alive, so the callback's 0.25 is written.
  expectFactor(0.25f);
  {
    // While any override object lives, every bind writes 0 whatever the callback returns; the 0.75
    // set next shows the callback is ignored.
    const MaterialManager::InterTickFactorOverride outer{*manager};
    interTickFactor = 0.75f;
    expectFactor(0.0f);
    {
      // Overrides nest: ending the inner one still leaves the outer in force, so the factor stays
      // 0 until both have ended.
      const MaterialManager::InterTickFactorOverride inner{*manager};
      expectFactor(0.0f);
    }
    expectFactor(0.0f);
  }
  // With both gone, the callback is read again at this bind and gives the new 0.75.
  expectFactor(0.75f);
}

TEST_F(MaterialManagerTest, SpriteKeepsTheFirstGetterAndInstancedSpritesBindNoTransform)
{
  manager->setGeometryTextures(solidTextures({}));
  int laterCalls = 0;
  // The first getter for a mode is stored with the cached material.
  const auto sprite = manager->getSprite(SpriteMaterialMode::Billboard, []() { return 7; });
  // The second request returns the cached material; its getter is dropped and never called.
  static_cast<void>(manager->getSprite(SpriteMaterialMode::Billboard,
    [&laterCalls]()
    {
      ++laterCalls;
      return 9;
    }));
  bind(sprite);
  // 7 comes from the first getter; laterCalls staying 0 shows the second one is never stored or
  // called.
  EXPECT_EQ(uniformInt(*sprite, "u_lightingMode"), 7);
  EXPECT_EQ(laterCalls, 0);

  // Without a node the "Transform" binder fails; the instanced sprite has none.
  EXPECT_THROW(bind(sprite, false), gsl_lite::fail_fast);
  EXPECT_NO_THROW(bind(manager->getSprite(SpriteMaterialMode::InstancedBillboard, lightingMode), false));
}

TEST_F(MaterialManagerTest, BlurDirectionsAndDeathStrengthAreMaterialValues)
{
  const auto first = manager->getFastGaussBlur(2, 1, 2);
  const auto second = manager->getFastGaussBlur(2, 2, 2);
  // Both materials share one program, so each bind writes its own direction into the shared
  // uniform, and the read-back follows each bind in turn.
  bind(first, false);
  EXPECT_EQ(uniformInt(*first, "u_blurDir"), 1);
  bind(second, false);
  EXPECT_EQ(uniformInt(*second, "u_blurDir"), 2);

  // The strength is stored in the manager and written at every bind of the death material, so the
  // later 0.125 reaches the same material.
  manager->setDeathStrength(0.5f);
  const auto death = manager->getDeath();
  bind(death, false);
  EXPECT_FLOAT_EQ(uniformFloat(*death, "u_strength"), 0.5f);
  manager->setDeathStrength(0.125f);
  bind(death, false);
  EXPECT_FLOAT_EQ(uniformFloat(*death, "u_strength"), 0.125f);
}

TEST_F(MaterialManagerTest, GeometryTexturesAreRequiredAndReplacedForEveryMaterial)
{
  // A geometry material cannot be built without textures and fails fast at creation.
  EXPECT_THROW(
    static_cast<void>(manager->getGeometry(false, false, false, true, smooth, lightingMode)), gsl_lite::fail_fast);
  // Drawing a material that reads the textures before any are set fails too.
  EXPECT_THROW(bind(manager->getDepthOnly(false, smooth)), gsl_lite::fail_fast);
  // Changing filtering with no textures set creates none.
  manager->setFiltering(true, 4.0f);
  EXPECT_EQ(manager->getGeometryTextures(), nullptr);

  manager->setCSM(gsl_lite::make_shared<render::scene::CSM>(4, *manager));
  const auto red = solidTextures({{255, 0, 0, 255}});
  manager->setGeometryTextures(red);
  const auto geometry = manager->getGeometry(false, false, false, true, smooth, lightingMode);
  // The handle the sampler uniform was last set to: cacheValue reports no change for it.
  auto samplesCurrentTextures = [&]()
  {
    bind(geometry);
    auto* uniform = geometry->getShaderProgram()->findUniform("u_diffuseTextures");
    return uniform != nullptr && !uniform->cacheValue(manager->getGeometryTextures()->getHandle());
  };
  EXPECT_TRUE(samplesCurrentTextures());

  const auto previous = manager->getGeometryTextures();
  // Changing the anisotropy replaces the textures object with a new one while reusing the same
  // underlying texture.
  manager->setFiltering(true, 16.0f);
  EXPECT_NE(manager->getGeometryTextures(), previous);
  EXPECT_EQ(manager->getGeometryTextures()->getTexture(), previous->getTexture());

  // The existing material is not rebuilt; its next bind writes the replacement's handle.
  EXPECT_TRUE(samplesCurrentTextures());
  // A whole new texture set also reaches the existing material at its next bind.
  manager->setGeometryTextures(solidTextures({{0, 255, 0, 255}}));
  EXPECT_TRUE(samplesCurrentTextures());
}

TEST_F(MaterialManagerTest, ShadowBlocksFollowTheCurrentCsm)
{
  manager->setGeometryTextures(solidTextures({}));
  const auto geometry = manager->getGeometry(false, false, false, true, smooth, lightingMode);
  const auto shadow = manager->getCSMDepthOnly(false, smooth);
  // Drawn before any CSM is set, they fail instead of reading through a null link.
  EXPECT_THROW(bind(geometry), gsl_lite::fail_fast);
  EXPECT_THROW(bind(shadow), gsl_lite::fail_fast);

  auto csm = gsl_lite::make_shared<render::scene::CSM>(4, *manager);
  manager->setCSM(csm);

  // A translation by (3, 4, 5), so the light matrices visibly depend on the node's model matrix.
  const glm::mat4 model = glm::translate(glm::mat4{1.0f}, glm::vec3{3, 4, 5});
  node->setLocalMatrix(model);
  render::scene::Camera camera{{8, 8}, 1.0f, 100.0f};
  // Computes the splits from a second camera, not the manager's own.
  csm->update(camera);
  // The depth material draws into split 2, so its u_mvp uses that split's matrix.
  csm->setActiveSplit(2);

  auto expectBlocks = [&](const render::scene::CSM& current)
  {
    bind(geometry);
    // The "CSM" block holds one light MVP per split, built from the current CSM and the node's
    // model matrix, and a light direction of (0, -1, 0, 0): straight down, with w 0.
    const auto data = boundBlock<render::scene::CSMBuffer>(*geometry, "CSM");
    const auto matrices = current.getMatrices(model);
    for(std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(data.lightMVP.at(i), matrices.at(i)) << i;
    EXPECT_EQ(data.lightDir, glm::vec4(0, -1, 0, 0));

    // The "CSMVSM" block holds one texture handle per split, with each padding word zeroed.
    const auto handles = boundBlock<MaterialManager::CsmHandleContainer>(*geometry, "CSMVSM");
    const auto textures = current.getTextures();
    for(std::size_t i = 0; i < 4; ++i)
    {
      EXPECT_EQ(handles.entries.at(i).handle, textures.at(i)->getHandle()) << i;
      EXPECT_EQ(handles.entries.at(i).padding, 0u) << i;
    }
  };
  expectBlocks(*csm);

  bind(shadow);
  std::array<float, 16> mvp{};
  glGetUniformfv(shadow->getShaderProgram()->getHandle().getHandle(), location(*shadow, "u_mvp"), mvp.data());
  // Split 2's view-projection times the model matrix; memcmp demands a bit-exact match with no
  // tolerance.
  const glm::mat4 expected = csm->getSplits()[2].vpMatrix * model;
  EXPECT_EQ(0, std::memcmp(mvp.data(), &expected[0][0], sizeof(mvp)));

  // The same "csm-handles" buffer serves every bind; a new CSM reaches the existing material.
  GLint handlesBuffer = 0;
  // Index 3 is read before and after setCSM; the same buffer name must come back while
  // expectBlocks sees the new CSM's contents, so the buffer is refilled rather than replaced.
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &handlesBuffer);
  auto replacement = gsl_lite::make_shared<render::scene::CSM>(4, *manager);
  manager->setCSM(replacement);
  expectBlocks(*replacement);
  GLint handlesBufferAfter = 0;
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &handlesBufferAfter);
  EXPECT_EQ(handlesBuffer, handlesBufferAfter);
}

TEST_F(MaterialManagerTest, MissingRequiredParameterFailsAndCachesNothing)
{
  rendertest::TempShaderFolder broken;
  // The full folder first, so that only the two files overwritten below are broken.
  copyEngineShaders(broken);
  // A backdrop without the "Camera" block and a death effect without "u_strength".
  broken.write("backdrop.vert", rendertest::PassThroughVertex);
  broken.write("fx_death.frag", R"(
layout(bindless_sampler) uniform sampler2D u_input;
IN_OUT vec2 v_texCoord;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(u_input, v_texCoord); }
)");
  // A separate manager over the broken folder; its factor and clock are constants, since no bind
  // happens here.
  MaterialManager brokenManager{gsl_lite::make_shared<render::material::ShaderCache>(broken.path()),
    gsl_lite::make_not_null(m_camera), []() { return 0.0f; },
    []()
    {
      return std::chrono::steady_clock::time_point{};
    }};
  // Two attempts: the first failure stores nothing, so the second builds again and fails the same
  // way instead of returning a half-built material.
  for(int attempt = 0; attempt < 2; ++attempt)
  {
    EXPECT_THROW(static_cast<void>(brokenManager.getBackdrop(false)), gsl_lite::fail_fast);
    // Setting the death strength also fails: it reaches the death material, whose program has no
    // u_strength.
    EXPECT_THROW(brokenManager.setDeathStrength(1.0f), gsl_lite::fail_fast);
  }
  // A missing file is the shader cache's error and leaves the cache empty as well.
  std::filesystem::remove(broken.path() / "fx_velvia.frag");
  // The shader cache throws std::runtime_error here, not the fail_fast of a missing parameter.
  EXPECT_THROW(static_cast<void>(brokenManager.getVelvia()), std::runtime_error);
}
} // namespace
