// Pictures of kit levels drawn by the real engine: frames read back from the presenter's G-buffer and from the
// finished backbuffer, the sRGB arithmetic that says what colour a lit texel should show, and the comparison with
// stored reference pictures.
#pragma once

#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameflowstandins.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "render/pass/geometrypass.h"
#include "render/renderpipeline.h"
#include "render/rendersettings.h"
#include "render/rendersystem.h"
#include "render/scene/camera.h"
#include "support/testworld/levelbuilder.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <glad/gl.h>
#include <memory>
#include <string>
#include <vector>

namespace picturetest
{
// The engine window of the picture tests: small, so that software GL draws a frame in milliseconds.
inline constexpr glm::ivec2 WindowSize{160, 100};

// The kit's floor colour: (1, 0, 32) in six bits a channel, as eight-bit sRGB.
inline constexpr std::array<uint8_t, 3> TileColor = testsupport::testworld::FloorColor.srgb();

// sRGB encoding of a linear intensity (0 to 1), as a byte; and back.
[[nodiscard]] inline double toLinear(uint8_t srgb) noexcept
{
  const double c = srgb / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
[[nodiscard]] inline double toSrgb(double linear) noexcept
{
  const double c = std::clamp(linear, 0.0, 1.0);
  return 255.0 * (c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}
// The sRGB byte of the tile's channel lit by light (1 shows the texel as it is).
[[nodiscard]] inline double litChannel(uint8_t srgb, double light) noexcept
{
  return toSrgb(toLinear(srgb) * light);
}

// The highest sRGB byte the tile's channel lit by light can show: the geometry pass's dither (half a step of 255
// either way in linear light, before the light) and the composition's (after it) lift a dark channel by several steps,
// as the sRGB curve magnifies the linear values near zero; each of the two 8-bit targets rounds by half a step.
[[nodiscard]] inline double ditheredChannelHigh(uint8_t srgb, double light) noexcept
{
  constexpr double HalfStep = 0.5 / 255.0;
  return toSrgb((toLinear(srgb) + HalfStep) * light + HalfStep) + 1.0;
}

using Pixel = std::array<uint8_t, 4>;

// RGBA8 pixels, the top row first.
struct Frame
{
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  [[nodiscard]] const Pixel& at(int x, int y) const
  {
    return pixels.at(static_cast<std::size_t>(y * width + x));
  }
};

// GL's rows (bottom first) as a frame.
[[nodiscard]] inline Frame fromBottomUp(const std::vector<uint8_t>& rgba, int width, int height)
{
  Frame frame{width, height, std::vector<Pixel>(static_cast<std::size_t>(width * height))};
  for(int y = 0; y < height; ++y)
    for(int x = 0; x < width; ++x)
    {
      const auto* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4)];
      frame.pixels[static_cast<std::size_t>(y * width + x)] = {p[0], p[1], p[2], p[3]};
    }
  return frame;
}

[[nodiscard]] inline Frame fromPicture(gl::CImgWrapper& picture)
{
  Frame frame{picture.width(), picture.height(), {}};
  for(const auto& p : picture.pixels())
    frame.pixels.push_back({p.channels[0], p.channels[1], p.channels[2], p.channels[3]});
  return frame;
}

// The G-buffer's colour as stored (sRGB bytes, premultiplied); call after the world's geometry was drawn.
[[nodiscard]] inline Frame readGeometryColor(const engine::Presenter& presenter)
{
  const auto& texture =
    presenter.getRenderSystem().getRenderPipeline().getGeometryPass()->getColorBuffer()->getTexture();
  const auto size = texture->getSize();
  std::vector<uint8_t> rgba(static_cast<std::size_t>(size.x * size.y * 4));
  glGetTextureImage(
    texture->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(rgba.size()), rgba.data());
  return fromBottomUp(rgba, size.x, size.y);
}

// A pixel no picture of the kit level holds: a full channel beside an empty one (yellow, green, magenta, cyan ...),
// or full white.
[[nodiscard]] inline bool isSaturated(const Pixel& p) noexcept
{
  const auto [low, high] = std::minmax({p[0], p[1], p[2]});
  return (high >= 250 && low <= 5) || low >= 250;
}

[[nodiscard]] inline std::size_t countSaturated(const Frame& frame)
{
  return static_cast<std::size_t>(std::count_if(frame.pixels.begin(), frame.pixels.end(), isSaturated));
}

// The render settings of a player who turned off every effect and the dust; each frame test turns on what it shows.
inline void turnEffectsOff(render::RenderSettings& settings)
{
  settings.dof = false;
  settings.lensDistortion = false;
  settings.filmGrain = false;
  settings.hbao = false;
  settings.edges = false;
  settings.velvia = false;
  settings.fxaaActive = false;
  settings.bloom = false;
  settings.brightnessEnabled = false;
  settings.contrastEnabled = false;
  settings.crtActive = false;
  settings.dustActive = false;
  settings.renderResolutionDivisorActive = false;
  settings.uiScaleActive = false;
}

// The time of the shaders' clock at which every picture is drawn: the dither, the grain, the waves and the dust's
// drift lie alike in every frame of every run, however long the start took or however fast the clock runs.
inline constexpr std::chrono::milliseconds PictureTime{10000};

// The engine on a window of windowSize with the given user data under root, its game flow without soundtracks, every
// effect off and no ghosts; its shadow maps are the game's, its shaders' time held at PictureTime. The game's rules
// draw from the C library's generator, which the program never seeds, and a world draws from it as it is built (each
// creature's heading): the generator starts here as in a fresh process, so that a picture does not depend on the
// draws of the tests that ran before it in the process.
[[nodiscard]] inline std::unique_ptr<engine::Engine> startEngine(
  const std::filesystem::path& root, const glm::ivec2& windowSize = WindowSize)
{
  // the sequence of a generator never seeded
  std::srand(1);
  auto engine = enginetest::startEngine(
    root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<std::filesystem::path>{}, core::Health{100});
    },
    windowSize, nullptr);
  turnEffectsOff(engine->getEngineConfig().renderSettings);
  engine->getEngineConfig().displaySettings.ghost = false;
  engine->applySettings();
  engine->getPresenter()->getRenderSystem().holdFrameTimeAt(PictureTime);
  return engine;
}

// The world of a first-generation level, loaded from a file under root. alter, when given, changes the loaded level
// before the world is made of it (say, texels a level file cannot hold).
[[nodiscard]] inline std::unique_ptr<engine::world::World> makeWorld(engine::Engine& engine,
  const std::filesystem::path& root, const testsupport::levelfile::LevelData& data,
  void (*alter)(loader::file::level::Level&) = nullptr)
{
  using testsupport::testworld::Generation;
  auto level = testsupport::testworld::saveAndLoadLevel(root / "level", data, Generation::Qx1);
  if(alter != nullptr)
    alter(*level);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
    nullptr, "levels/test.phd");
}

[[nodiscard]] inline std::unique_ptr<engine::world::World> makeWorld(engine::Engine& engine,
  const std::filesystem::path& root, const testsupport::testworld::LevelBuilder& builder,
  void (*alter)(loader::file::level::Level&) = nullptr)
{
  return makeWorld(engine, root, builder.build(testsupport::testworld::Generation::Qx1), alter);
}

// A world point (y down) in the renderer's space (y up, z towards the viewer).
[[nodiscard]] inline glm::vec3 renderPoint(const glm::ivec3& world)
{
  return {static_cast<float>(world.x), static_cast<float>(-world.y), static_cast<float>(-world.z)};
}

// Where a point of the renderer's space lands in a frame (top row first) of the camera's picture.
[[nodiscard]] inline glm::ivec2 screenPoint(render::scene::Camera& camera, const glm::vec3& point, const glm::ivec2& size)
{
  const glm::vec4 clip = camera.getViewProjectionMatrix() * glm::vec4{point, 1.0f};
  const glm::vec2 ndc{clip.x / clip.w, clip.y / clip.w};
  return {static_cast<int>((ndc.x + 1) * 0.5f * static_cast<float>(size.x)),
    static_cast<int>((1 - ndc.y) * 0.5f * static_cast<float>(size.y))};
}

// How far two pictures of one scene may differ: the rasteriser and the time-driven noise (dithering, which dark
// channels show magnified by the sRGB curve, caustics, waves) move a channel by a few steps almost everywhere and
// edges by more (seen here: up to 80 outliers and a mean of 2.5 in a frame of 160 x 100); a picture with a block
// of wrong colour differs by far more.
struct Tolerance
{
  // a channel differing by more makes its pixel an outlier
  int channel = 24;
  // outliers allowed, per mille of the pixels
  int outliersPerMille = 15;
  // mean absolute channel difference allowed over the whole picture
  double mean = 4.0;
};

struct Difference
{
  std::size_t outliers = 0;
  double mean = 0;
  int largest = 0;
};

[[nodiscard]] inline Difference compare(const Frame& a, const Frame& b, const Tolerance& tolerance)
{
  Difference difference;
  double sum = 0;
  for(std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
  {
    int worst = 0;
    for(std::size_t c = 0; c < 3; ++c)
    {
      const int d = std::abs(int{a.pixels[i][c]} - int{b.pixels[i][c]});
      worst = std::max(worst, d);
      sum += d;
    }
    difference.largest = std::max(difference.largest, worst);
    if(worst > tolerance.channel)
      ++difference.outliers;
  }
  difference.mean = a.pixels.empty() ? 0.0 : sum / static_cast<double>(a.pixels.size() * 3);
  return difference;
}

[[nodiscard]] inline bool withinTolerance(const Frame& a, const Frame& b, const Tolerance& tolerance)
{
  if(a.width != b.width || a.height != b.height)
    return false;
  const auto difference = compare(a, b, tolerance);
  return difference.outliers * 1000 <= a.pixels.size() * static_cast<std::size_t>(tolerance.outliersPerMille)
         && difference.mean <= tolerance.mean;
}

[[nodiscard]] inline gl::CImgWrapper toPicture(const Frame& frame)
{
  std::vector<uint8_t> rgba;
  rgba.reserve(frame.pixels.size() * 4);
  for(const auto& p : frame.pixels)
    rgba.insert(rgba.end(), {p[0], p[1], p[2], uint8_t{255}});
  return gl::CImgWrapper{rgba.data(), frame.width, frame.height, false};
}
inline void savePicture(const Frame& frame, const std::filesystem::path& path)
{
  std::filesystem::create_directories(path.parent_path());
  auto picture = toPicture(frame);
  picture.savePng(path.string());
}

// With QE_PICTURE_OUTPUT set, the frame is kept there as <name>.png for a look at it.
inline void keepForInspection(const Frame& frame, const std::string& name)
{
  if(const char* folder = std::getenv("QE_PICTURE_OUTPUT"); folder != nullptr && *folder != '\0')
    savePicture(frame, std::filesystem::path{folder} / (name + ".png"));
}
} // namespace picturetest
