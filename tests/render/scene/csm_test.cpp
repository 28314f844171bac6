// Cascaded shadow maps: split distances, snapped light projections that hold every split's slice of the
// view, and the depth, moments and blur passes of the four splits.
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/material/shaderfiles.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/rendercontext.h"
#include "zemgl/gl/glfixture.h"

#include <array>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using render::scene::CSM;

TEST(CSMSplitTest, DistancesMixLogarithmicAndLinearSplits)
{
  struct Case
  {
    float nearPlane;
    float farPlane;
    std::array<float, 5> expected;
  };
  // Each inner distance is the mean of a logarithmic and a linear split. For 1 to 16 the first is
  // (1 x 16^(1/4) + 1 + 15 / 4) / 2 = (2 + 4.75) / 2 = 3.375. Equal near and far planes collapse
  // every distance to that value.
  for(const auto& c : {Case{1, 16, {1, 3.375f, 6.25f, 10.125f, 16}}, Case{4, 4, {4, 4, 4, 4, 4}},
        Case{10, 1000, {10, 144.56139f, 302.5f, 534.36388f, 1000}}})
  {
    const auto distances = render::scene::computeCSMSplitDistances(c.nearPlane, c.farPlane);
    for(std::size_t i = 0; i < distances.size(); ++i)
      EXPECT_FLOAT_EQ(distances[i], c.expected[i]) << c.nearPlane << ".." << c.farPlane << " #" << i;
    // The last distance must equal the far plane exactly, not just closely.
    EXPECT_EQ(distances.back(), c.farPlane);
  }
}

TEST(CSMSplitTest, LightProjectionSnapsOutwardsTo512Units)
{
  // x: [-100, 700] -> [-512, 1024]; y: [0, 512] stays; z: [-300, -10] -> [-512, 0], so near 0, far 512.
  const auto projection = render::scene::computeCSMLightProjection({-100, 0, -300}, {700, 512, -10});
  const auto ndc = [&projection](const glm::vec3& p)
  {
    // The projection is orthographic, so w stays 1 and no divide is needed.
    return glm::vec3{projection * glm::vec4{p, 1.0f}};
  };
  struct Case
  {
    glm::vec3 lightSpace;
    glm::vec3 expected;
  };
  for(const auto& c : {Case{{-512, 0, 0}, {-1, -1, -1}}, Case{{1024, 512, -512}, {1, 1, 1}},
        Case{{256, 256, -256}, {0, 0, 0}}, Case{{-100, 0, -10}, {-1 + 412.0f / 768, -1, -1 + 10.0f / 256}}})
  {
    const auto actual = ndc(c.lightSpace);
    for(int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(actual[axis], c.expected[axis], 1e-6f)
        << c.lightSpace.x << "," << c.lightSpace.y << "," << c.lightSpace.z << " axis " << axis;
  }
}

TEST(CSMSplitTest, EverySplitHoldsItsSliceOfTheView)
{
  const float fov = glm::radians(60.0f);
  const float aspect = 1.6f;
  const float nearPlane = 20;
  const float farPlane = 20480;
  const auto view = glm::lookAt(glm::vec3{1000, 2000, 3000}, glm::vec3{-500, 1500, -2000}, glm::vec3{0, 1, 0});
  const auto matrices = render::scene::computeCSMSplitMatrices(
    view, fov, aspect, nearPlane, farPlane, glm::vec3{0, -1, 0}, glm::vec3{1, 0, 0});
  const auto distances = render::scene::computeCSMSplitDistances(nearPlane, farPlane);

  for(std::size_t split = 0; split < 4; ++split)
  {
    // The slice's corners, unprojected from a frustum that spans just this split.
    const auto slice = glm::inverse(glm::perspective(fov, aspect, distances[split], distances[split + 1]) * view);
    for(const float x : {-1.0f, 1.0f})
      for(const float y : {-1.0f, 1.0f})
        for(const float z : {-1.0f, 1.0f})
        {
          const auto world = slice * glm::vec4{x, y, z, 1.0f};
          // Dividing by w turns the unprojected corner into a world point before the light
          // transform.
          const auto light = matrices[split] * (world / world.w);
          for(int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::abs(light[axis]), 1.0f + 1e-5f) << "split " << split << " axis " << axis;
        }
    // Light shines down: lower points lie deeper.
    const auto upper = matrices[split] * glm::vec4{0, 100, 0, 1};
    const auto lower = matrices[split] * glm::vec4{0, 50, 0, 1};
    // Deeper means a larger NDC z, so the lower point's z must exceed the upper one's.
    EXPECT_GT(lower.z, upper.z) << split;
  }
}

class CSMTest : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    // Without a GL context the fixture skips, and no manager is built.
    if(IsSkipped() || HasFatalFailure())
      return;
    // The manager gets shaders from the engine folder, a small camera and two callbacks that
    // always return zero values.
    manager = std::make_unique<render::material::MaterialManager>(
      gsl_lite::make_shared<render::material::ShaderCache>(rendertest::engineShaderFolder()),
      gsl_lite::make_shared<render::scene::Camera>(glm::vec2{8, 8}, 1.0f, 100.0f), []() { return 0.0f; },
      []() { return std::chrono::steady_clock::time_point{}; });
  }

  void TearDown() override
  {
    manager.reset();
  }

  static std::vector<float> depth(const CSM::DepthTexture& texture)
  {
    std::vector<float> texels(static_cast<std::size_t>(texture.getSize().x * texture.getSize().y));
    // The size is given in bytes, and level 0 is read as one float per texel.
    glGetTextureImage(texture.getHandle(), 0, GL_DEPTH_COMPONENT, GL_FLOAT,
      static_cast<GLsizei>(texels.size() * sizeof(float)), texels.data());
    return texels;
  }

  static std::vector<glm::vec2> moments(const CSM::SquaredTexture& texture)
  {
    std::vector<glm::vec2> texels(static_cast<std::size_t>(texture.getSize().x * texture.getSize().y));
    glGetTextureImage(
      texture.getHandle(), 0, GL_RG, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(glm::vec2)), texels.data());
    return texels;
  }

  std::unique_ptr<render::material::MaterialManager> manager;
};

TEST_F(CSMTest, SplitsShareTheSquareMaterialAndHandOutTheBlurOutputs)
{
  const CSM csm{8, *manager};
  EXPECT_EQ(csm.getResolution(), 8);
  const auto textures = csm.getTextures();
  for(std::size_t i = 0; i < 4; ++i)
  {
    const auto& split = csm.getSplits()[i];
    EXPECT_EQ(split.vpMatrix, glm::mat4{1.0f});
    // Every split uses the manager's single VSM square material.
    EXPECT_EQ(split.squareMaterial, manager->getVSMSquare().get());
    EXPECT_EQ(textures[i].get(), split.squareBlur->getBlurredTexture().get());
    // The textures handed out are the blur outputs, not the raw squared textures.
    EXPECT_NE(textures[i].get(), split.squaredTextureHandle);
    EXPECT_EQ(split.depthTextureHandle->getTexture()->getSize(), glm::ivec2(8, 8));
    EXPECT_EQ(split.squareFramebuffer->getRenderState().getViewport(), glm::ivec2(8, 8));
  }
  EXPECT_NE(textures[0].get(), textures[1].get());
}

TEST_F(CSMTest, BufferHoldsEverySplitMatrixTimesTheModelMatrix)
{
  CSM csm{8, *manager};
  const auto model = glm::translate(glm::mat4{1.0f}, glm::vec3{1, 2, 3});
  auto readBack = [](const CSM::Buffer& buffer)
  {
    render::scene::CSMBuffer data;
    glGetNamedBufferSubData(buffer.getHandle(), 0, sizeof(data), &data);
    return data;
  };

  // Before the first update the split matrices are identities.
  auto data = readBack(csm.getBuffer(model));
  for(const auto& matrix : data.lightMVP)
    EXPECT_EQ(matrix, model);
  // The light direction is stored with w = 0, as a direction.
  EXPECT_EQ(data.lightDir, glm::vec4(0, -1, 0, 0));

  render::scene::Camera camera{{16, 10}, 10.0f, 5000.0f};
  camera.setViewMatrix(glm::lookAt(glm::vec3{0, 500, 0}, glm::vec3{1000, 0, 0}, glm::vec3{0, 1, 0}));
  csm.update(camera);
  // The expected matrices use the camera's own near and far planes, 10 and 5000.
  const auto expected = render::scene::computeCSMSplitMatrices(camera.getViewMatrix(), camera.getFieldOfView(),
    camera.getAspectRatio(), 10.0f, 5000.0f, glm::vec3{0, -1, 0}, glm::vec3{1, 0, 0});
  data = readBack(csm.getBuffer(model));
  for(std::size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(csm.getSplits()[i].vpMatrix, expected[i]) << i;
    EXPECT_EQ(data.lightMVP[i], expected[i] * model) << i;
  }
  csm.setActiveSplit(3);
  // The active split selects the matrix getActiveMatrix returns.
  EXPECT_EQ(csm.getActiveMatrix(), expected[3]);
}

TEST_F(CSMTest, DepthMomentsAndBlurOfEverySplit)
{
  const auto shared = gsl_lite::make_shared<CSM>(8, *manager);
  // The manager is given the CSM before the depth material is requested from it.
  manager->setCSM(shared);
  auto& csm = *shared;
  const auto caster = std::make_shared<render::scene::Node>("caster");
  const auto material = manager->getCSMDepthOnly(false, []() { return false; });
  // A quad over the whole split at depth 0.5 (the split matrices are identities before any update).
  const auto quad =
    render::scene::createScreenQuad({-1, -1}, {2, 2}, material.get(), render::scene::Translucency::Opaque, "caster");
  quad->getMaterialGroup().set(render::scene::RenderMode::CSMDepthOnly, material.get());
  quad->getRenderState().setDepthTest(true);
  quad->getRenderState().setDepthWrite(true);

  for(std::size_t i = 0; i < 4; ++i)
  {
    csm.setActiveSplit(i);
    int calls = 0;
    // renderSplit must call the callback exactly once, with the active split's render state and
    // its matrix.
    csm.renderSplit(
      [&](const gl::RenderState& state, const glm::mat4& viewProjection)
      {
        ++calls;
        EXPECT_EQ(state.getViewport(), glm::ivec2(8, 8));
        EXPECT_EQ(viewProjection, csm.getSplits()[i].vpMatrix);
        // Only split 2 draws, so the other splits keep their cleared depth of 1.
        if(i != 2)
          return;
        auto& wanted = gl::RenderState::getWantedState();
        wanted = gl::RenderState::getDefaults();
        // The wanted GL state is built from the defaults plus the split's state, so the quad draws
        // into the split with its viewport.
        wanted.merge(state);
        render::scene::RenderContext context{
          render::scene::RenderMode::CSMDepthOnly, viewProjection, render::scene::Translucency::Opaque};
        quad->render(caster.get(), context);
      });
    EXPECT_EQ(calls, 1);
  }
  // This restores the global wanted state so later tests start from the defaults.
  gl::RenderState::resetWantedState();

  for(std::size_t i = 0; i < 4; ++i)
  {
    const float expectedDepth = i == 2 ? 0.5f : 1.0f;
    for(const float texel : depth(*csm.getSplits()[i].depthTextureHandle->getTexture()))
      ASSERT_FLOAT_EQ(texel, expectedDepth) << "split " << i;
  }

  // A uniform depth d gives moments (d, d x d), and blurring a uniform image leaves it unchanged.
  // So both the squared and the blurred textures must hold those values.
  csm.renderSquare();
  csm.renderBlur();
  for(std::size_t i = 0; i < 4; ++i)
  {
    const float d = i == 2 ? 0.5f : 1.0f;
    for(const auto* texture : {csm.getSplits()[i].squaredTextureHandle->getTexture().get().get(),
          csm.getTextures()[i]->getTexture().get().get()})
    {
      for(const auto& texel : moments(*texture))
      {
        ASSERT_NEAR(texel.x, d, 1e-3f) << "split " << i;
        ASSERT_NEAR(texel.y, d * d, 1e-3f) << "split " << i;
      }
    }
  }
}

TEST_F(CSMTest, ContractViolationsFail)
{
  // Resolution 0 is refused. Split index 4 is past the four splits, and the refusal leaves the
  // active split at 0. An empty callback is also refused.
  EXPECT_THROW(static_cast<void>(CSM(0, *manager)), gsl_lite::fail_fast);
  CSM csm{4, *manager};
  EXPECT_THROW(csm.setActiveSplit(4), gsl_lite::fail_fast);
  EXPECT_EQ(csm.getActiveSplit(), 0u);
  EXPECT_THROW(csm.renderSplit({}), gsl_lite::fail_fast);
}
} // namespace
