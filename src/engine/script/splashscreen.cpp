/*
 * Shows one picture as a level-sequence item. run finds the picture under the asset data path and
 * uploads it as a texture, then draws frames until the timeline ends. Each frame, splashOpacity
 * turns the time since start into an opacity, which the quad's alpha uniform reads through a
 * shared local. drawFrame rebuilds the centred, scaled quad only when the viewport changes.
 * Closing the window, a failed frame or the Menu action ends the item early, with the same result
 * as a normal end.
 */
#include "splashscreen.h"

#include "core/logging.h"
#include "engine/engine.h"
#include "engine/presenter.h"
#include "filelookup.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/scene/rendercontext.h"
#include "util/filelookup.h"
#include "util/helpers.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/sampler.h"

#include <algorithm>
#include <chrono>

namespace engine::script
{
SplashScreen::SplashScreen(
  std::filesystem::path path, int32_t durationSeconds, int32_t fadeInDurationSeconds, int32_t fadeOutDurationSeconds)
    : m_path{std::move(path)}, m_durationSeconds{durationSeconds}, m_fadeInDurationSeconds{fadeInDurationSeconds},
      m_fadeOutDurationSeconds{fadeOutDurationSeconds}
{
  gsl_Expects(m_durationSeconds > 0);
  gsl_Expects(m_fadeInDurationSeconds >= 0);
  gsl_Expects(m_fadeOutDurationSeconds >= 0);
}

namespace
{
using Clock = std::chrono::steady_clock;

// The opacity of a fade with `remaining` of `total` seconds left, 0..1.
float fadeFraction(Clock::duration remaining, int32_t totalSeconds)
{
  // Example: 500 ms left of a 2 s fade gives 500 / 2000 = 0.25; the clamp keeps rounding at the
  // edges within 0..1.
  const auto remainingMs = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
  return std::clamp(static_cast<float>(remainingMs) / (static_cast<float>(totalSeconds) * 1000.0f), 0.0f, 1.0f);
}
} // namespace

std::optional<float> splashOpacity(
  Clock::duration elapsed, int32_t fadeInSeconds, int32_t durationSeconds, int32_t fadeOutSeconds)
{
  // Example with fade-in 2, shown 5, fade-out 3: at 0.5 s, 1 - 1500/2000 = 0.25; at 4 s, 1; at 8
  // s, 2000/3000 ≈ 0.67; from 10 s on, empty.
  const auto fadeInEnd = std::chrono::seconds{fadeInSeconds};
  // With a zero fade-in, fadeInEnd is 0 and the elapsed steady-clock time is never below it, so
  // fadeFraction is never asked to divide by zero seconds; the same holds for a zero fade-out
  // below.
  if(elapsed < fadeInEnd)
    return 1.0f - fadeFraction(fadeInEnd - elapsed, fadeInSeconds);
  const auto shownEnd = fadeInEnd + std::chrono::seconds{durationSeconds};
  if(elapsed < shownEnd)
    return 1.0f;
  const auto fadeOutEnd = shownEnd + std::chrono::seconds{fadeOutSeconds};
  if(elapsed < fadeOutEnd)
    return fadeFraction(fadeOutEnd - elapsed, fadeOutSeconds);
  return std::nullopt;
}

LevelLoopResultWithIndex SplashScreen::run(gsl_lite::not_null<Engine*> engine,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  // Every way out of the loop, including Menu and closing the window, moves on to the next item.
  static constexpr LevelLoopResultWithIndex Done{LevelLoopResult::NextLevel, std::nullopt};
  BOOST_LOG_TRIVIAL(info) << "Showing the splash screen " << m_path;
  const auto& presenter = engine->getPresenter();
  gsl_Expects(presenter != nullptr);

  using Texture = gl::Texture2D<gl::PremultipliedSRGBA8>;
  const auto label = m_path.string();
  auto sampler = std::make_unique<gl::Sampler>(label + ":sampler");
  gl::CImgWrapper image{util::ensureFileExists(util::findFileIgnoringCase(engine->getAssetDataPath(), m_path))};
  const auto pictureSize = glm::vec2{image.width(), image.height()};
  const auto texture = gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<Texture>>>{
    std::make_shared<gl::TextureHandle<Texture>>(image.toTexture(label), std::move(sampler))};
  engine->getFrameTimer().reset();

  float opacity = 0;
  // No viewport has these dimensions, so the first frame always lays out the quad.
  glm::ivec2 laidOutFor{-1, -1};
  std::shared_ptr<render::scene::Mesh> mesh;

  // One frame; false when the item is to end.
  const auto drawFrame = [&]() -> bool
  {
    if(!presenter->preFrame() || presenter->shouldClose())
      return false;
    auto& input = presenter->getInputHandler();
    input.update();
    if(input.hasDebouncedAction(hid::Action::Menu))
      return false;

    // drawn straight into the backbuffer, laid out in the window's pixels
    if(const auto viewport = presenter->getDisplayViewport(); viewport != laidOutFor)
    {
      laidOutFor = viewport;
      // The picture is fitted inside the window while keeping its aspect ratio, for example a
      // 640×480 picture in 1920×1080 gives min(2.25, 3) = 2.25, size 1440×1080 and offset (240,
      // 0).
      const auto scale =
        std::min(static_cast<float>(viewport.y) / pictureSize.y, static_cast<float>(viewport.x) / pictureSize.x);
      const auto size = pictureSize * scale;
      auto quad = render::scene::createScreenQuad((glm::vec2{viewport} - size) * 0.5f, size,
        presenter->getRenderSystem().getMaterialManager().getBackdrop(true), render::scene::Translucency::Opaque,
        label);
      // The handle is captured by value, so the texture lives as long as the quad binding it.
      quad->bind(
        "u_input", [texture](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                     gl::Uniform& uniform) { uniform.set(texture); });
      // Captured by reference, so each draw uses the opacity the loop stored just before calling
      // drawFrame.
      quad->bind("u_alphaMultiplier",
        [&opacity](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
          gl::Uniform& uniform) { uniform.set(opacity); });
      // Replacing mesh releases the quad laid out for the previous viewport.
      mesh = quad.get();
    }
    gsl_Assert(mesh != nullptr);
    presenter->withBackbuffer(
      [&mesh]()
      {
        render::scene::RenderContext context{
          render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
        mesh->render(nullptr, context);
      });
    presenter->updateSoundEngine();
    presenter->swapBuffers();
    return true;
  };

  // Taken after the picture is loaded, so the fade-in starts with the first drawn frame.
  const auto start = Clock::now();
  while(true)
  {
    const auto shown = splashOpacity(
      Clock::now() - start, m_fadeInDurationSeconds, m_durationSeconds, m_fadeOutDurationSeconds);
    if(!shown.has_value())
      break;
    opacity = *shown;
    if(!drawFrame())
      break;
  }
  return Done;
}

bool SplashScreen::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> SplashScreen::getMissingFiles(const std::filesystem::path& assetDir) const
{
  // Reports the picture when it cannot be found under assetDir.
  return missingUnlessFound(assetDir, m_path);
}
} // namespace engine::script
