// One full-screen effect of an effect chain: a material drawn over the previous stage's output into a
// colour target of the same size.
#pragma once

#include "passtexture.h"
#include "render/scene/mesh.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"

#include <chrono>
#include <functional>
#include <string>

namespace render::material
{
class Material;
}

namespace render::pass
{
// Labels derive from the name: the quad name + ":vbo"/":idx"/":vao", the target name + "-color", its
// sampler name + "-color:sampler", the framebuffer name + "-fb". The quad sets "u_input" (the input),
// "u_time" (the whole milliseconds of the time getter's count, read at every draw) and "u_inWater" (1 or 0, from
// the latest render call); a material's own setter wins over these.
class EffectPass final
{
public:
  using Pixel = gl::SRGB8;
  using Handle = TextureHandle<Pixel>;
  // The shaders' time: a time point whose count is the time since the scene began (the render system's frame time).
  using TimeGetter = std::function<std::chrono::steady_clock::time_point()>;

  EffectPass(TimeGetter time, std::string name, const gsl_lite::not_null<std::shared_ptr<material::Material>>& material,
    const gsl_lite::not_null<std::shared_ptr<Handle>>& input);
  // The quad's "u_inWater" setter refers to the pass, which therefore stays in place.
  EffectPass(const EffectPass&) = delete;
  EffectPass& operator=(const EffectPass&) = delete;
  EffectPass(EffectPass&&) = delete;
  EffectPass& operator=(EffectPass&&) = delete;
  ~EffectPass() = default;

  void render(bool inWater);

  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<scene::Mesh>>& getMesh() const noexcept
  {
    return m_mesh;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Handle>>& getOutput() const noexcept
  {
    return m_colorBufferHandle;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>>& getFramebuffer() const noexcept
  {
    return m_fb;
  }

private:
  std::string m_name;
  gsl_lite::not_null<std::shared_ptr<scene::Mesh>> m_mesh;
  gsl_lite::not_null<std::shared_ptr<Handle>> m_colorBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  // From the latest render call.
  bool m_inWater = false;
};
} // namespace render::pass
