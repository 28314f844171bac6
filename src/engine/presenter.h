// Everything that puts one engine run on screen and speakers: the window, the sound engine, the renderer, the
// input handler, the fonts, the loading screen, video playback and screen capture.
#pragma once

#include "engine/cameracontroller.h"
#include "engine/hudbars.h"
#include "render/renderpipeline.h"
#include "render/rendersettings.h"
#include "render/rendersystem.h"
#include "render/scene/rendercontext.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gl
{
class CImgWrapper;
class Font;
class Window;
} // namespace gl

namespace audio
{
class SoundEngine;
}

namespace hid
{
class InputHandler;
}

namespace ui
{
class BatchMaterial;
class QXFont;
class Ui;
class UiDrawCache;
} // namespace ui

namespace render::scene
{
class Mesh;
class ScreenOverlay;
} // namespace render::scene

namespace engine
{
struct AudioSettings;
class InstancedParticleCollection;
class ParticleWorld;

namespace world
{
struct Room;
}

// The display size divided by a divisor, each side rounded down; a divisor of 0 (from a hand-edited
// configuration) counts as 1, and a side that the division would make 0 stays at least 1 while the display
// side itself is positive.
[[nodiscard]] glm::ivec2 divideViewport(const glm::ivec2& display, uint8_t divisor) noexcept;

// Where a picture of textureSize goes so that it covers the whole viewport, keeps its aspect ratio and is
// cropped evenly on the two sides that overflow.
struct SplashPlacement
{
  glm::vec2 position;
  glm::vec2 size;
};
[[nodiscard]] SplashPlacement placeSplashImage(const glm::ivec2& viewport, const glm::ivec2& textureSize) noexcept;

// Created by the engine for one run and shared with the worlds, menus and game-flow items. Main thread only.
class Presenter final
{
public:
  using SplashTexture = gl::TextureHandle<gl::Texture2D<gl::PremultipliedSRGBA8>>;
  using VideoTexture = gl::TextureHandle<gl::Texture2D<gl::SRGB8>>;

  // Needs in engineDataPath: "logo_<24..512>.png", "splash.png", "SteinAntik-Bold.ttf" and "Roboto-Regular.ttf"
  // (a missing one logs "Could not find required file " and throws), and reads "gamecontrollerdb.txt" and the
  // "shaders" there. Opens the window and shows the loading screen with the translated "Booting". Window mode,
  // divisors and listener gain wait for the first apply.
  Presenter(const std::filesystem::path& engineDataPath, const glm::ivec2& windowSize,
    const render::RenderSettings& renderSettings, bool borderless,
    render::RenderSystem::InterTickFactorGetter interTickFactorGetter);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  Presenter(Presenter&&) = delete;
  Presenter& operator=(Presenter&&) = delete;

  // settings

  // Divisors, window mode, the renderer's settings and viewports, the listener gain; sets renderSettingsChanged.
  void apply(const render::RenderSettings& renderSettings, const AudioSettings& audioSettings);
  // True from apply until the next successful preFrame: the loops skip drawing the rest of that pass.
  [[nodiscard]] bool renderSettingsChanged() const noexcept
  {
    return m_renderSettingsChanged;
  }
  // A new empty scene root and the default field of view.
  void clear();

  // viewports

  [[nodiscard]] glm::ivec2 getDisplayViewport() const;
  [[nodiscard]] glm::ivec2 getRenderViewport() const;
  // The display divided by the UI scale, which is lowered where needed to keep the screens' smallest layout
  // (ui::fittingScale).
  [[nodiscard]] glm::ivec2 getUiViewport() const;
  // The vertex arrays every frame's UI batch reuses.
  [[nodiscard]] const std::shared_ptr<ui::UiDrawCache>& getUiDrawCache() const noexcept
  {
    return m_uiDrawCache;
  }
  // The material every frame's UI batch draws with: the engine's UI material, made on first use and then the
  // same object for every frame.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<ui::BatchMaterial>> getUiBatchMaterial();

  // frame operations, in the order a loop pass calls them

  // Polls the window's events; whether the user asked to close it.
  [[nodiscard]] bool shouldClose() const;
  // Reads the window size; for a minimised window sleeps 100 ms and returns false (skip the pass). Otherwise
  // follows size changes, clears the screen overlay, the scene and the backbuffer, and returns true.
  [[nodiscard]] bool preFrame();
  void updateSoundEngine();
  // The world into the pipeline's framebuffers: the shadow maps, the geometry (after a depth pre-pass of the
  // visible rooms, larger render orders first, and the scene graph, then in each pass the instanced particles of
  // every visible room, roomParticles holding one collection per room), the visible portals, then the
  // composition. Ends the loading screen's overlay.
  void renderWorldGeometryFramebuffers(const std::vector<world::Room>& rooms,
    std::span<InstancedParticleCollection> roomParticles, const ParticleWorld& particleWorld,
    const CameraController& cameraController, const CameraController::PortalSet& visiblePortals);
  void renderUiToBackbuffer(ui::Ui& ui, float alpha);
  // Draws straight into the backbuffer: the callback draws with the display viewport, and screen quads laid out in
  // pixels (through the camera's screen size) are laid out in the window's pixels. The camera's screen size is
  // restored afterwards.
  void withBackbuffer(const std::function<void()>& doRender);
  // The backbuffer effects, then the buffer swap.
  void swapBuffers();

  // loading screen, splash picture, video, capture

  // Draws and presents one frame: the splash picture filling the window and text at its lower left.
  void drawLoadingScreen(const std::string& text);
  // Shows the picture in place of the splash until cleared; a missing file throws as ensureFileExists does.
  void setSplashImageTextureOverride(const std::filesystem::path& imagePath);
  void clearSplashImageTextureOverride();
  void clearScreenOverlay();
  // Plays the video over the whole window until it ends, the window is closing or the Menu action is
  // pressed. A missing file throws as ensureFileExists does.
  void playVideo(const std::filesystem::path& path);
  // The window's pixels, top row first, alpha 255.
  [[nodiscard]] gl::CImgWrapper captureScreen() const;
  // Hands the picture of the frame being drawn to onCaptured once it is complete, in the next swapBuffers before the
  // swap: between two frames the window's back buffer holds nothing defined. Every request made before that swap
  // gets the same picture, in the order of the requests.
  void captureFinishedFrame(std::function<void(gl::CImgWrapper&)> onCaptured);

  // access

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<gl::Window>>& getWindow() const noexcept
  {
    return m_window;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>>& getSoundEngine() const noexcept
  {
    return m_soundEngine;
  }
  [[nodiscard]] hid::InputHandler& getInputHandler() const noexcept
  {
    return *m_inputHandler;
  }
  // Runs the input handler's update twice, so that no action counts as newly pressed.
  void flushInput();
  [[nodiscard]] render::RenderSystem& getRenderSystem() const noexcept
  {
    return *m_renderSystem;
  }
  [[nodiscard]] gl::Font& getGhostNameFont() const noexcept
  {
    return *m_ghostNameFont;
  }
  // The level's bitmap font, handed over by each world when it is built.
  void setQxFont(std::unique_ptr<ui::QXFont> font);
  // Drops the font when it is the one set last.
  void dropQxFont(const ui::QXFont& font);
  [[nodiscard]] ui::QXFont& getQxFont() const;
  // The HUD's health and air bars, whose state carries over from level to level.
  [[nodiscard]] HudBars& getHudBars() noexcept
  {
    return m_hudBars;
  }

private:
  // Builds the quad of the current splash picture for the display size.
  void scaleSplashImage();
  // The four shadow-map splits of the visible rooms' children, squared and blurred.
  void renderCsmBuffers(std::span<const world::Room* const> visibleRooms);

  gsl_lite::not_null<std::shared_ptr<gl::Window>> m_window;
  uint8_t m_renderResolutionDivisor = 1;
  uint8_t m_uiScaleMultiplier = 1;
  gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> m_soundEngine;
  std::shared_ptr<SplashTexture> m_splashImage;
  std::shared_ptr<SplashTexture> m_splashImageOverride;
  std::vector<std::function<void(gl::CImgWrapper&)>> m_frameCaptures;
  std::shared_ptr<render::scene::Mesh> m_splashImageMesh;
  std::shared_ptr<render::scene::Mesh> m_splashImageMeshOverride;
  gsl_lite::not_null<std::unique_ptr<gl::Font>> m_splashFont;
  gsl_lite::not_null<std::unique_ptr<gl::Font>> m_ghostNameFont;
  gsl_lite::not_null<std::unique_ptr<hid::InputHandler>> m_inputHandler;
  std::unique_ptr<ui::QXFont> m_qxFont;
  HudBars m_hudBars;
  gsl_lite::not_null<std::unique_ptr<render::RenderSystem>> m_renderSystem;
  std::unique_ptr<render::scene::ScreenOverlay> m_screenOverlay;
  bool m_renderSettingsChanged = false;
  // reused by every world frame: the visible rooms, in room order and then sorted by render order
  std::vector<const world::Room*> m_visibleRooms;
  // the shadow splits' draw queues, kept between frames
  render::scene::RenderVisitor::Buffers m_csmVisitorBuffers;
  std::vector<render::RoomDust> m_roomDust;
  std::shared_ptr<ui::UiDrawCache> m_uiDrawCache;
  std::shared_ptr<ui::BatchMaterial> m_uiBatchMaterial;
};
} // namespace engine
