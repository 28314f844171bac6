// The camera: projection values, what each setter marks, and when the buffer is uploaded.
#include "render/scene/camera.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <numbers>

namespace
{
using render::scene::Camera;
using CameraTest = gltest::GlTest;

std::size_t uploads(const gltest::GlCallLog& calls)
{
  // Each matrices-buffer upload shows up as one glNamedBufferSubData call.
  return calls.calls("glNamedBufferSubData").size();
}

TEST_F(CameraTest, NewCameraComputesOnFirstBindAndUploadsOnce)
{
  gltest::GlCallLog calls;
  Camera camera{{1280, 800}, 20.0f, 20480.0f};
  EXPECT_EQ(uploads(calls), 1u); // the constructor's upload
  EXPECT_FLOAT_EQ(camera.getAspectRatio(), 1.6f);
  EXPECT_EQ(camera.getNearPlane(), 20.0f);
  EXPECT_EQ(camera.getFarPlane(), 20480.0f);
  // 1.0471976 is pi / 3; the matrix checks below use tan of half of it.
  EXPECT_FLOAT_EQ(camera.getFieldOfView(), 1.0471976f);

  calls.clear();
  // The first call finds nothing changed since the constructor's upload, so both calls together
  // upload nothing new; the count stays at 1.
  static_cast<void>(camera.getMatricesBuffer());
  static_cast<void>(camera.getMatricesBuffer());
  EXPECT_EQ(uploads(calls), 1u);
  const auto& p = camera.getProjectionMatrix();
  const float t = std::tan(std::numbers::pi_v<float> / 6.0f);
  // For a perspective matrix, [0][0] = 1 / (aspect x tan(fov / 2)) and [1][1] = 1 / tan(fov / 2).
  EXPECT_FLOAT_EQ(p[0][0], 1.0f / (1.6f * t));
  EXPECT_FLOAT_EQ(p[1][1], 1.0f / t);
  EXPECT_FLOAT_EQ(p[2][2], -(20480.0f + 20.0f) / (20480.0f - 20.0f));
  EXPECT_EQ(p[2][3], -1.0f);
  EXPECT_FLOAT_EQ(p[3][2], -(2.0f * 20480.0f * 20.0f) / (20480.0f - 20.0f));
  EXPECT_EQ(p[3][3], 0.0f);
}

TEST_F(CameraTest, SettersMarkWhatTheyChange)
{
  Camera camera{{100, 100}, 1.0f, 10.0f};
  // With aspect 1 both scales are 1 / tan(pi / 6) = 1.7320508.
  EXPECT_FLOAT_EQ(camera.getProjectionMatrix()[1][1], 1.7320508f);
  EXPECT_FLOAT_EQ(camera.getProjectionMatrix()[0][0], 1.7320508f);
  static_cast<void>(camera.getMatricesBuffer());

  gltest::GlCallLog calls;
  const auto view = glm::translate(glm::mat4{1.0f}, glm::vec3{1, 2, 3});
  camera.setViewMatrix(view);
  EXPECT_EQ(camera.getViewProjectionMatrix(), camera.getProjectionMatrix() * view);
  static_cast<void>(camera.getMatricesBuffer());
  static_cast<void>(camera.getMatricesBuffer());
  EXPECT_EQ(uploads(calls), 1u);

  calls.clear();
  // Setting the same screen size marks nothing, so no upload follows.
  camera.setScreenSize({100, 100});
  static_cast<void>(camera.getMatricesBuffer());
  EXPECT_EQ(uploads(calls), 0u);

  // Setting the field of view marks the buffer even when the value is unchanged.
  camera.setFieldOfView(camera.getFieldOfView());
  static_cast<void>(camera.getMatricesBuffer());
  EXPECT_EQ(uploads(calls), 1u);

  camera.setScreenSize({200, 100});
  EXPECT_FLOAT_EQ(camera.getAspectRatio(), 2.0f);
  // Doubling the aspect halves [0][0]; the view-projection is rebuilt with the kept view matrix.
  EXPECT_FLOAT_EQ(camera.getProjectionMatrix()[0][0], 1.7320508f / 2.0f);
  EXPECT_EQ(camera.getViewProjectionMatrix(), camera.getProjectionMatrix() * view);
  static_cast<void>(camera.getMatricesBuffer());
  EXPECT_EQ(uploads(calls), 2u);
}

TEST_F(CameraTest, ZeroScreenHeightIsRejected)
{
  // A zero height would make the aspect ratio divide by zero, so construction and setScreenSize
  // both refuse it.
  EXPECT_THROW((Camera{{100, 0}, 1.0f, 10.0f}), gsl_lite::fail_fast);
  Camera camera{{100, 100}, 1.0f, 10.0f};
  EXPECT_THROW(camera.setScreenSize({100, 0}), gsl_lite::fail_fast);
  // The refused setter leaves the earlier aspect of 1 in place.
  EXPECT_FLOAT_EQ(camera.getAspectRatio(), 1.0f);
}
} // namespace
