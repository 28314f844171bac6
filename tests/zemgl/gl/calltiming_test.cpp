// The timing of GL calls: what it counts, on which thread, and that it hands the loader back untouched.
#include "glfixture.h"
#include "rendersupport.h"
#include "zemgl/gl/calltiming.h"

#include <chrono>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using CallTimingTest = gltest::GlTest;

constexpr const char* PointVertexBody = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }";
constexpr const char* PointFragmentBody = "layout(location = 0) out vec4 c; void main() { c = vec4(1.0); }";

TEST_F(CallTimingTest, CountsTheTimingThreadsCallsDrawsAndSwapsAndRestoresTheLoader)
{
  const auto program = gltest::makeProgram(PointVertexBody, PointFragmentBody);
  GLuint vertexArray = 0;
  glCreateVertexArrays(1, &vertexArray);
  const auto drawArrays = glad_glDrawArrays;
  const auto getError = glad_glGetError;
  {
    gl::CallTiming timing;
    EXPECT_NE(glad_glDrawArrays, drawArrays);
    const auto start = std::chrono::steady_clock::now();

    glUseProgram(program->getHandle());
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_POINTS, 0, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // another thread's call passes through uncounted
    std::thread{[]() { static_cast<void>(glGetError()); }}.join();
    window()->swapBuffers();
    const auto totals = timing.getTotals();
    const auto wall = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(totals.calls, 5u);
    EXPECT_EQ(totals.draws, 1u);
    // the time inside the calls is part of the time around them, in the same unit
    EXPECT_GT(totals.inside, std::chrono::nanoseconds{0});
    EXPECT_LT(totals.inside, wall);

    timing.reset();
    EXPECT_EQ(timing.getTotals().calls, 0u);
    EXPECT_EQ(timing.getTotals().draws, 0u);
    EXPECT_EQ(timing.getTotals().inside, std::chrono::nanoseconds{0});
  }
  EXPECT_EQ(glad_glDrawArrays, drawArrays);
  EXPECT_EQ(glad_glGetError, getError);
  glBindVertexArray(0);
  glUseProgram(0);
  glDeleteVertexArrays(1, &vertexArray);
}
} // namespace
