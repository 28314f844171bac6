/*
 * Owns the game window, sound engine, input handler and render system, and drives what reaches the
 * screen: loading screens, videos, the world frame and the UI. A frame starts with preFrame, which
 * sizes the camera, pipeline and screen overlay to the window and reports a minimised window. The
 * world frame then fills shadow maps, the geometry, ghost and portal framebuffers and composes
 * them with room dust. The UI is drawn on top, and swapBuffers shows the result and runs any
 * queued screen captures. The render and UI viewports are derived from the display size through a
 * resolution divisor and a UI scale.
 */
#include "presenter.h"

#include "audio/soundengine.h"
#include "core/i18n.h"
#include "engine/engineconfig.h"
#include "engine/instancedparticles.h"
#include "engine/world/portal.h"
#include "engine/world/room.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/materialparameteroverrider.h"
#include "render/material/shaderprogram.h"
#include "render/renderpipeline.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/rendercontext.h"
#include "render/scene/scenegraph.h"
#include "render/scene/screenoverlay.h"
#include "ui/qxfont.h"
#include "ui/ui.h"
#include "util/helpers.h"
#include "video/player.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/font.h"
#include "zemgl/gl/frame.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace engine
{
namespace
{
// How long preFrame sleeps while the window has no area, so that a minimised window does not make
// the loop spin.
constexpr std::chrono::milliseconds MinimisedSleep{100};

// Six icon sizes, each file named by its pixel size; 24 gives "logo_24.png". Every path goes
// through util::ensureFileExists first.
std::vector<std::filesystem::path> findIcons(const std::filesystem::path& engineDataPath)
{
  std::vector<std::filesystem::path> icons;
  for(const int size : {24, 32, 64, 128, 256, 512})
    icons.emplace_back(util::ensureFileExists(engineDataPath / ("logo_" + std::to_string(size) + ".png")));
  return icons;
}

// A texture and a sampler, the sampler named after the label with ":sampler" appended.
std::shared_ptr<Presenter::SplashTexture> loadPicture(const std::filesystem::path& path, const std::string& label)
{
  gl::CImgWrapper image{util::ensureFileExists(path)};
  return std::make_shared<Presenter::SplashTexture>(
    image.toTexture(label), std::make_unique<gl::Sampler>(label + ":sampler"));
}

gsl_lite::not_null<std::unique_ptr<gl::Font>> loadFont(const std::filesystem::path& path)
{
  return gsl_lite::not_null<std::unique_ptr<gl::Font>>{std::make_unique<gl::Font>(util::ensureFileExists(path))};
}

// Reads the framebuffer size first: the render system is built for the window as it is.
const gsl_lite::not_null<std::shared_ptr<gl::Window>>& withViewport(
  const gsl_lite::not_null<std::shared_ptr<gl::Window>>& window)
{
  // Returns the window as well, so that this call can run inside the constructor's member
  // initialisers.
  window->updateViewport();
  return window;
}

void setCameraViewport(render::scene::Camera& camera, const glm::ivec2& viewport)
{
  camera.setScreenSize(glm::vec2{viewport});
}

std::shared_ptr<Presenter::VideoTexture> makeVideoTexture(const glm::ivec2& size)
{
  // Linear magnification, because a video picture is stretched to fill its target.
  auto sampler = std::make_unique<gl::Sampler>("video:sampler") | gl::set(gl::api::TextureMagFilter::Linear);
  return std::make_shared<Presenter::VideoTexture>(
    gsl_lite::make_shared<gl::Texture2D<gl::SRGB8>>(size, "video"), std::move(sampler));
}

// The engine's UI material as the batch of a frame's overlay sees it.
class UiBatchMaterial final : public ui::BatchMaterial
{
public:
  explicit UiBatchMaterial(gsl_lite::not_null<std::shared_ptr<render::material::Material>> material)
      : m_material{std::move(material)}
  {
  }

  [[nodiscard]] const gl::Program& getProgram() const override
  {
    return m_material->getShaderProgram()->getHandle();
  }

  [[nodiscard]] gl::RenderState getRenderState() const override
  {
    return m_material->getRenderState();
  }

  // An empty overrider: the material binds its own parameters with no per-node changes.
  void bindParameters(const glm::ivec2& /*viewport*/) const override
  {
    // the camera block carries the UI viewport, set by the presenter before the batch is drawn
    m_material->bind(nullptr, m_noOverrides);
  }

private:
  gsl_lite::not_null<std::shared_ptr<render::material::Material>> m_material;
  render::material::MaterialParameterOverrider m_noOverrides;
};
} // namespace

// A divisor of 0 counts as 1. A positive side shrinks to at least 1 pixel, and a side of 0 or less
// is passed through unchanged. For example, 1920x1080 with divisor 2 gives 960x540, and a side of
// 3 with divisor 4 gives 1.
glm::ivec2 divideViewport(const glm::ivec2& display, uint8_t divisor) noexcept
{
  const int effective = std::max<int>(divisor, 1);
  const auto side = [effective](int value)
  {
    return value > 0 ? std::max(value / effective, 1) : value;
  };
  return {side(display.x), side(display.y)};
}

// Scales the picture to cover the whole viewport, keeping its aspect ratio, and centres it. For a
// 640x480 picture in 1920x1080, scale is max(2.25, 3) = 3, so the size is 1920x1440 at position
// (0, -180): the top and bottom overflow evenly.
SplashPlacement placeSplashImage(const glm::ivec2& viewport, const glm::ivec2& textureSize) noexcept
{
  const glm::vec2 v{viewport};
  const glm::vec2 t{textureSize};
  const float scale = std::max(v.y / t.y, v.x / t.x);
  const auto size = t * scale;
  return {(v - size) / 2.0f, size};
}

// The render system starts with divisor 1 for both its render and UI viewports; apply sets the
// real ones later. withViewport reads the framebuffer size before the first viewport is taken.
Presenter::Presenter(const std::filesystem::path& engineDataPath, const glm::ivec2& windowSize,
  const render::RenderSettings& renderSettings, bool borderless,
  render::RenderSystem::InterTickFactorGetter interTickFactorGetter)
    : m_window{std::make_shared<gl::Window>(findIcons(engineDataPath), windowSize, borderless)},
      m_soundEngine{std::make_shared<audio::SoundEngine>()}, m_splashImage{loadPicture(
                                                               engineDataPath / "splash.png", "splash")},
      m_splashFont{loadFont(engineDataPath / "SteinAntik-Bold.ttf")}, m_ghostNameFont{loadFont(
                                                                        engineDataPath / "Roboto-Regular.ttf")},
      m_inputHandler{std::make_unique<hid::InputHandler>(m_window, engineDataPath / "gamecontrollerdb.txt")},
      m_renderSystem{std::make_unique<render::RenderSystem>(engineDataPath,
        divideViewport(withViewport(m_window)->getViewport(), 1), divideViewport(m_window->getViewport(), 1),
        m_window->getViewport(), renderSettings, std::move(interTickFactorGetter))},
      m_uiDrawCache{std::make_shared<ui::UiDrawCache>()}
{
  // scaleSplashImage has to come before drawLoadingScreen, which asserts that a splash mesh
  // exists.
  gl::RenderState::resetWantedState();
  scaleSplashImage();
  drawLoadingScreen(core::gettext("Booting"));
}

Presenter::~Presenter()
{
  // GL objects go while the window, and with it the context, still exists
  m_uiBatchMaterial.reset();
  m_uiDrawCache.reset();
  m_screenOverlay.reset();
  m_qxFont.reset();
  m_splashImageMeshOverride.reset();
  m_splashImageMesh.reset();
  m_splashImageOverride.reset();
  m_splashImage.reset();
}

// The divisor and UI multiplier are stored first, because getRenderViewport and getUiViewport read
// them for the render system. m_renderSettingsChanged stays true until the next preFrame.
void Presenter::apply(const render::RenderSettings& renderSettings, const AudioSettings& audioSettings)
{
  m_renderResolutionDivisor = renderSettings.getRenderResolutionDivisor();
  m_uiScaleMultiplier = renderSettings.getUiScaleMultiplier();
  if(renderSettings.fullscreen)
    m_window->setFullscreen();
  else
    m_window->setWindowed();
  m_renderSystem->apply(renderSettings, getRenderViewport(), getUiViewport(), getDisplayViewport());
  m_soundEngine->setListenerGain(audioSettings.globalVolume);
  m_renderSettingsChanged = true;
}

// Drops the whole scene and returns the camera to its default field of view, ready for a new
// level.
void Presenter::clear()
{
  m_renderSystem->getSceneGraph()->resetRootNode();
  m_renderSystem->getCamera()->setFieldOfView(render::scene::Camera::DefaultFov);
}

// Built on first use from the material manager's UI material; every later call returns the same
// object.
gsl_lite::not_null<std::shared_ptr<ui::BatchMaterial>> Presenter::getUiBatchMaterial()
{
  if(m_uiBatchMaterial == nullptr)
    m_uiBatchMaterial = std::make_shared<UiBatchMaterial>(m_renderSystem->getMaterialManager().getUi());
  return gsl_lite::not_null<std::shared_ptr<ui::BatchMaterial>>{m_uiBatchMaterial};
}

glm::ivec2 Presenter::getDisplayViewport() const
{
  return m_window->getViewport();
}

glm::ivec2 Presenter::getRenderViewport() const
{
  return divideViewport(getDisplayViewport(), m_renderResolutionDivisor);
}

glm::ivec2 Presenter::getUiViewport() const
{
  const auto display = getDisplayViewport();
  return divideViewport(display, ui::fittingScale(display, m_uiScaleMultiplier));
}

// Polls the window's events on each call, so callers that loop on it also keep the window
// responsive.
bool Presenter::shouldClose() const
{
  gl::Window::pollEvents();
  return m_window->shouldClose();
}

// Returns false when the window has no area, after sleeping; the caller should skip drawing this
// frame. Otherwise it sizes the camera and pipeline to the current window and clears the targets.
// It also resets the settings-changed flag, so the flag covers exactly one frame.
bool Presenter::preFrame()
{
  m_window->updateViewport();
  const auto display = getDisplayViewport();
  if(display.x <= 0 || display.y <= 0)
  {
    std::this_thread::sleep_for(MinimisedSleep);
    return false;
  }

  auto& materialManager = m_renderSystem->getMaterialManager();
  setCameraViewport(*m_renderSystem->getCamera(), getRenderViewport());
  m_renderSystem->getRenderPipeline().resize(materialManager, getRenderViewport(), getUiViewport(), display, false);
  if(m_screenOverlay != nullptr)
  {
    // The overlay image is rebuilt only when the display size changed; it is then cleared to all
    // zeros, which is fully transparent in premultiplied alpha.
    if(m_screenOverlay->getImage()->getSize() != display)
      m_screenOverlay->init(materialManager, display);
    std::ranges::fill(m_screenOverlay->getImage()->getData(), gl::PremultipliedSRGBA8{});
  }
  m_renderSystem->getSceneGraph()->clear(
    gl::api::ClearBufferMask::ColorBufferBit | gl::api::ClearBufferMask::DepthBufferBit, {0, 0, 0, 0}, 1.0f);
  m_renderSystem->getRenderPipeline().clearBackbuffer();
  m_renderSettingsChanged = false;
  return true;
}

void Presenter::updateSoundEngine()
{
  m_soundEngine->update();
}

void Presenter::renderCsmBuffers(std::span<const world::Room* const> visibleRooms)
{
  // Depth clamping keeps shadow casters that lie outside a split's depth range in the map, instead
  // of clipping them away.
  gl::RenderState::getWantedState() = gl::RenderState::getDefaults();
  gl::RenderState::getWantedState().setDepthClamp(true);
  const auto& csm = m_renderSystem->getCSM();
  csm->update(*m_renderSystem->getCamera());
  // Four splits. For each one, a single traversal fills the queue, which is then drawn twice:
  // opaque geometry first, then non-opaque.
  for(std::size_t split = 0; split < 4; ++split)
  {
    csm->setActiveSplit(split);
    csm->renderSplit(
      [this, &visibleRooms](const gl::RenderState& state, const glm::mat4& viewProjection)
      {
        // One traversal, culling each model once, for both halves.
        gl::RenderState::getWantedState() = state;
        // The translucency given here only sets up the traversal; BothHalves has the visitor queue
        // both opaque and non-opaque parts.
        render::scene::RenderContext traversal{
          render::material::RenderMode::CSMDepthOnly, viewProjection, render::scene::Translucency::Opaque};
        render::scene::RenderVisitor visitor{
          traversal, false, m_csmVisitorBuffers, render::scene::RenderVisitor::BothHalves{}};
        for(const auto* room : visibleRooms)
          visitor.visitChildren(*room->node);
        for(const auto translucency : {render::scene::Translucency::Opaque, render::scene::Translucency::NonOpaque})
        {
          gl::RenderState::getWantedState() = state;
          render::scene::RenderContext context{
            render::material::RenderMode::CSMDepthOnly, viewProjection, translucency};
          visitor.renderQueue(context, std::nullopt);
        }
      });
  }
  // Runs only after all four splits have been drawn.
  csm->renderSquare();
  csm->renderBlur();
}

// The order of the world frame: camera, visible rooms, shadows, then the geometry framebuffer
// (room depth, scene, instanced particles, ghosts), the ghost layer, portal depth and the
// composition with dust. roomParticles has to be parallel to rooms.
void Presenter::renderWorldGeometryFramebuffers(const std::vector<world::Room>& rooms,
  std::span<InstancedParticleCollection> roomParticles, const ParticleWorld& particleWorld,
  const CameraController& cameraController, const CameraController::PortalSet& visiblePortals)
{
  auto& pipeline = m_renderSystem->getRenderPipeline();
  const auto& camera = m_renderSystem->getCamera();
  pipeline.updateCamera(camera);
  // in room order for the shadow splits; the geometry pass sorts them by render order
  m_visibleRooms.clear();
  // Only rooms whose node exists and is visible are drawn; m_visibleRooms is reused from frame to
  // frame.
  for(const auto& room : rooms)
    if(room.node != nullptr && room.node->isVisible())
      m_visibleRooms.emplace_back(&room);
  renderCsmBuffers(m_visibleRooms);

  // Captured whole: a callback of two pointers is stored without allocating.
  const struct
  {
    const std::vector<world::Room>& rooms;
    std::span<InstancedParticleCollection> roomParticles;
    const ParticleWorld& particleWorld;
    const gsl_lite::not_null<std::shared_ptr<render::scene::Camera>>& camera;
  } frame{rooms, roomParticles, particleWorld, camera};
  pipeline.bindGeometryFrameBuffer(
    [this, &frame]()
    {
      const auto& [rooms, roomParticles, particleWorld, camera] = frame;
      // Higher render order is drawn first.
      std::ranges::sort(m_visibleRooms, [](const world::Room* a, const world::Room* b)
        { return a->node->getRenderOrder() > b->node->getRenderOrder(); });

      // The rooms' depth first, so that the full pass shades each pixel once. The prepass writes depth alone: the
      // G-buffer's colours come from the full pass only, which accepts the equal depth the prepass left.
      const auto passState = gl::RenderState::getWantedState();
      for(const auto translucency : {render::scene::Translucency::Opaque, render::scene::Translucency::NonOpaque})
      {
        render::scene::RenderContext context{
          render::material::RenderMode::DepthOnly, camera->getViewProjectionMatrix(), translucency};
        gl::RenderState depthOnly;
        depthOnly.setColorWrite(false);
        context.pushState(depthOnly);
        for(const auto* room : m_visibleRooms)
        {
          const auto& renderable = room->node->getRenderable();
          // Rooms with no renderable, or with nothing of this translucency, are skipped before any
          // state is pushed.
          if(renderable == nullptr || renderable->empty(translucency))
            continue;
          // Each room is clipped to its own node's scissor rectangle, and the rectangle is popped
          // before the next room.
          context.pushState(render::scene::scissoredTo(*room->node));
          renderable->render(room->node.get(), context);
          context.popState();
        }
        context.popState();
      }
      // the last prepass draw left its state wanted
      gl::RenderState::getWantedState() = passState;
      // The full scene pass, drawn against the depth the prepass left behind.
      m_renderSystem->getSceneGraph()->render();

      for(const auto translucency : {render::scene::Translucency::Opaque, render::scene::Translucency::NonOpaque})
      {
        const bool opaque = translucency == render::scene::Translucency::Opaque;
        render::scene::RenderContext context{
          opaque ? render::material::RenderMode::Full : render::material::RenderMode::FullNonOpaque, std::nullopt,
          translucency};
        gl::RenderState depthWrite;
        // Opaque particles write depth. Non-opaque ones are depth-tested against it without
        // writing any.
        depthWrite.setDepthWrite(opaque);
        context.pushState(depthWrite);
        for(const auto* room : m_visibleRooms)
        {
          // The pointer difference gives the room's index in rooms. rooms[3], for example, uses
          // roomParticles[3].
          auto& particles = roomParticles[static_cast<std::size_t>(room - rooms.data())];
          if(particles.empty())
            continue;
          context.pushState(render::scene::scissoredTo(*room->node));
          particles.render(context, particleWorld);
          context.popState();
        }
        context.popState();
      }
      // the ghosts last: everything behind them is there to be blended over, everything in front hides them
      m_renderSystem->getSceneGraph()->renderOverlay();
    },
    camera->getFarPlane());
  // and once more alone, for the dust drawn after the composition to lie behind them
  if(m_renderSystem->getSceneGraph()->hasOverlay())
    pipeline.bindGhostLayerFrameBuffer(
      [this](const gl::RenderState& over) { m_renderSystem->getSceneGraph()->renderOverlayNodes(over); });

  // Portal meshes are drawn as depth only, opaque then non-opaque, under the pipeline's pass
  // state; portals without a mesh are skipped.
  pipeline.bindPortalFrameBuffer(
    [&visiblePortals, &camera](const gl::RenderState& passState)
    {
      gl::RenderState::getWantedState() = gl::RenderState::getDefaults();
      for(const auto translucency : {render::scene::Translucency::Opaque, render::scene::Translucency::NonOpaque})
      {
        render::scene::RenderContext context{
          render::material::RenderMode::DepthOnly, camera->getViewProjectionMatrix(), translucency};
        context.pushState(passState);
        for(const auto* portal : visiblePortals)
          if(portal->mesh != nullptr)
            portal->mesh->render(nullptr, context);
        context.popState();
      }
    });

  // Rebuilt every frame from every room that has a node, visible or not, in room order.
  m_roomDust.clear();
  for(const auto& room : rooms)
    if(room.node != nullptr)
      m_roomDust.push_back(render::RoomDust{room.node.get(), room.dust.get()});
  // The composition switches on its water mode when the camera's eye is in a water room.
  pipeline.worldCompositionPass(m_roomDust, cameraController.getEye().room->isWaterRoom);
  // Once the world is drawn, any loading overlay goes; drawLoadingScreen makes a new one when
  // needed.
  m_screenOverlay.reset();
}

void Presenter::renderUiToBackbuffer(ui::Ui& ui, float alpha)
{
  auto& pipeline = m_renderSystem->getRenderPipeline();
  pipeline.bindUiFrameBuffer(
    [this, &ui]()
    {
      // The UI is drawn with the camera sized to the UI viewport; preFrame and withBackbuffer set
      // it back later.
      setCameraViewport(*m_renderSystem->getCamera(), getUiViewport());
      ui.render();
    });
  // Composites the UI framebuffer onto the backbuffer with the given alpha.
  pipeline.renderUiFrameBuffer(alpha);
}

// Saves the camera's screen size and restores it after doRender, so the passes that follow keep
// their own size.
void Presenter::withBackbuffer(const std::function<void()>& doRender)
{
  auto& camera = *m_renderSystem->getCamera();
  const auto screenSize = camera.getScreenSize();
  setCameraViewport(camera, getDisplayViewport());
  m_renderSystem->getRenderPipeline().withBackbuffer(doRender);
  camera.setScreenSize(screenSize);
}

void Presenter::swapBuffers()
{
  // The backbuffer effects run first, so that captures include them.
  m_renderSystem->getRenderPipeline().renderBackbufferEffects();
  if(!m_frameCaptures.empty())
  {
    auto picture = captureScreen();
    // std::exchange empties the queue before the callbacks run, so a capture requested from inside
    // a callback waits for the next frame. All of this frame's callbacks share one picture, in the
    // order they were queued.
    for(const auto& onCaptured : std::exchange(m_frameCaptures, {}))
      onCaptured(picture);
  }
  m_window->swapBuffers();
  // Frame time advances only after the swap.
  m_renderSystem->advanceFrameTime();
}

// Builds a quad that covers the display with the override picture if one is set, else the default
// picture. The quad is stored in the matching mesh slot. The lambda holds its own copy of the
// texture pointer, so the texture lives as long as the binding does.
void Presenter::scaleSplashImage()
{
  const auto& picture = m_splashImageOverride != nullptr ? m_splashImageOverride : m_splashImage;
  gsl_Assert(picture != nullptr);
  const auto placement = placeSplashImage(getDisplayViewport(), picture->getTexture()->getSize());
  auto mesh = render::scene::createScreenQuad(placement.position, placement.size,
    m_renderSystem->getMaterialManager().getBackdrop(false), render::scene::Translucency::Opaque, "backdrop");
  mesh->bind("u_input",
    [texture = gsl_lite::not_null<std::shared_ptr<SplashTexture>>{picture}](const render::material::DrawnNode*,
      const render::material::MaterialParameterOverrider&, gl::Uniform& uniform) { uniform.set(texture); });
  (m_splashImageOverride != nullptr ? m_splashImageMeshOverride : m_splashImageMesh) = mesh.get();
}

void Presenter::setSplashImageTextureOverride(const std::filesystem::path& imagePath)
{
  // Loading happens at once and the quad is scaled to the current display; failure to find the
  // file comes from util::ensureFileExists.
  m_splashImageOverride = loadPicture(imagePath, "splash-override");
  scaleSplashImage();
}

void Presenter::clearSplashImageTextureOverride()
{
  // The default picture's mesh is untouched and is used again from now on.
  m_splashImageOverride.reset();
  m_splashImageMeshOverride.reset();
}

void Presenter::clearScreenOverlay()
{
  m_screenOverlay.reset();
}

// Does nothing while the window is minimised. Otherwise it draws the splash quad opaque, puts the
// text overlay over it at 0.8 alpha, updates the sound engine and swaps buffers, so each call
// shows right away.
void Presenter::drawLoadingScreen(const std::string& text)
{
  if(!preFrame())
    return;

  const auto display = getDisplayViewport();
  if(m_screenOverlay == nullptr)
    m_screenOverlay = std::make_unique<render::scene::ScreenOverlay>();
  // A change of display size rebuilds the overlay and rescales the splash quad to match.
  if(m_screenOverlay->getImage()->getSize() != display)
  {
    m_screenOverlay->init(m_renderSystem->getMaterialManager(), display);
    scaleSplashImage();
  }

  auto& image = *m_screenOverlay->getImage();
  std::ranges::fill(image.getData(), gl::PremultipliedSRGBA8{});
  // White text, size 40, 40 pixels from the left and 100 above the bottom edge: at a height of
  // 1080 that is y 980.
  m_splashFont->drawText(image, text, glm::ivec2{40, image.getSize().y - 100}, 255, 255, 255, 255, 40);

  setCameraViewport(*m_renderSystem->getCamera(), display);
  const auto& mesh = m_splashImageOverride != nullptr ? m_splashImageMeshOverride : m_splashImageMesh;
  gsl_Assert(mesh != nullptr);
  mesh->getRenderState().setViewport(display);

  m_renderSystem->getRenderPipeline().withBackbuffer(
    [this, &mesh]()
    {
      {
        render::scene::RenderContext context{
          render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
        mesh->render(nullptr, context);
      }
      m_screenOverlay->setAlpha(0.8f);
      render::scene::RenderContext context{
        render::scene::RenderMode::FullNonOpaque, std::nullopt, render::scene::Translucency::NonOpaque};
      m_screenOverlay->render(nullptr, context);
    });

  updateSoundEngine();
  swapBuffers();
}

void Presenter::playVideo(const std::filesystem::path& path)
{
  const auto file = util::ensureFileExists(path);
  auto& materialManager = m_renderSystem->getMaterialManager();
  auto mesh = render::scene::createScreenQuad(
    {0, 0}, {0, 0}, materialManager.getFlat(false, true, true), render::scene::Translucency::Opaque, "video");
  // The target is made at the render viewport's size when playback starts.
  auto targetTexture = gsl_lite::make_shared<gl::Texture2D<gl::SRGB8>>(getRenderViewport(), "video-fb");
  auto framebuffer = gl::FrameBufferBuilder{}.colorTexture(targetTexture).build("video-fb");

  // The texture follows the pictures' size; one picture buffer serves the whole video.
  std::shared_ptr<VideoTexture> picture;
  std::vector<gl::SRGB8> pixels;
  mesh->bind(
    "u_input", [&picture](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                 gl::Uniform& uniform) { uniform.set(gsl_lite::not_null<std::shared_ptr<VideoTexture>>{picture}); });

  // Each decoded picture calls the lambda. Returning true keeps playing; returning false ends the
  // video.
  video::play(file, m_soundEngine->getDevice(),
    [&](const video::RgbFrame& frame)
    {
      // a minimised window still ends the video when it is closed
      if(!preFrame())
        return !shouldClose();
      m_inputHandler->update();

      // A new texture is made for the first picture and whenever the picture size changes.
      if(picture == nullptr || picture->getTexture()->getSize() != frame.size)
        picture = makeVideoTexture(frame.size);
      static_assert(sizeof(gl::SRGB8) == 3);
      // Three bytes per pixel: a 320x240 picture gives 230400 bytes, which becomes 76800 SRGB8
      // pixels.
      pixels.resize(frame.pixels.size() / 3);
      std::memcpy(pixels.data(), frame.pixels.data(), pixels.size() * sizeof(gl::SRGB8));
      picture->getTexture()->assign(pixels);

      // the target keeps the size it was made with, also when the window changes size while the video plays
      mesh->getRenderState().setViewport(targetTexture->getSize());
      // Makes the texture upload and uniform writes visible to the draw that follows.
      gl::memoryBarrier(
        gl::api::MemoryBarrierMask::TextureUpdateBarrierBit | gl::api::MemoryBarrierMask::UniformBarrierBit);
      {
        framebuffer->bind();
        render::scene::RenderContext context{
          render::scene::RenderMode::Full, std::nullopt, render::scene::Translucency::Opaque};
        mesh->render(nullptr, context);
        framebuffer->unbind();
      }
      updateSoundEngine();
      const auto& backbuffer = m_renderSystem->getRenderPipeline().getBackbuffer();
      gsl_Assert(backbuffer != nullptr);
      // The picture is rendered at the target's size and then blitted to the backbuffer.
      framebuffer->blit(*backbuffer);
      swapBuffers();

      if(shouldClose())
        return false;
      // Playback ends when the window closes or a debounced Menu action arrives.
      return !m_inputHandler->hasDebouncedAction(hid::Action::Menu);
    });
}

gl::CImgWrapper Presenter::captureScreen() const
{
  const auto size = getDisplayViewport();
  const auto width = gsl_lite::narrow<size_t>(size.x);
  const auto height = gsl_lite::narrow<size_t>(size.y);
  // Four bytes per pixel over the display size: 1920x1080 needs 8294400 bytes.
  std::vector<uint8_t> rgba(width * height * 4);
  gl::readPixelsRgba8(size, rgba);
  gl::CImgWrapper image{rgba.data(), size.x, size.y, false};
  // GL delivers the bottom row first; pictures are stored top row first
  image.makeOpaqueAndFlipY();
  return image;
}

void Presenter::captureFinishedFrame(std::function<void(gl::CImgWrapper&)> onCaptured)
{
  // Runs once, in the next swapBuffers after the backbuffer effects.
  m_frameCaptures.emplace_back(std::move(onCaptured));
}

void Presenter::flushInput()
{
  m_inputHandler->update();
  m_inputHandler->update();
}

void Presenter::setQxFont(std::unique_ptr<ui::QXFont> font)
{
  m_qxFont = std::move(font);
}

void Presenter::dropQxFont(const ui::QXFont& font)
{
  // Only drops the font if it is still the one held, so dropping a font that has since been
  // replaced keeps the new one.
  if(m_qxFont.get() == &font)
    m_qxFont.reset();
}

ui::QXFont& Presenter::getQxFont() const
{
  // setQxFont has to have supplied a font first.
  gsl_Expects(m_qxFont != nullptr);
  return *m_qxFont;
}
} // namespace engine
