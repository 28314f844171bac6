// The factory of every material of the engine, with the resources many materials share: the noise
// texture, the level's texture array, the cascaded shadow maps and the draw-time clocks.
#pragma once

#include "effectmaterialsource.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace render::material
{
class CameraProvider;
class CSMProvider;
class Material;
class ShaderCache;
class ShaderProgram;

// The sprite variant of the geometry shaders (the number of the define "SPRITEMODE"); world geometry and
// models use 0.
enum class SpriteMaterialMode : uint8_t
{
  YAxisBound = 1,
  Billboard = 2,
  InstancedBillboard = 3,
};

// Sets a material up for drawing over a whole target: no depth test or writes; draw buffer 0 blends
// (premultiplied alpha) only when transparent. Culling and the other draw buffers are left alone.
void configureForScreenSpaceEffect(Material& material, bool transparent);

// The 128 x 128 noise texels, row after row: each channel is the top byte of one MT19937 output (seed
// 5489), red to alpha. The same on every call.
[[nodiscard]] std::vector<gl::RGBA8> createNoisePixels();

// World geometry, depth-only and shadow-depth materials are new on every request (each mesh owns its
// own); every other kind is one shared material per argument tuple, created on the first request and kept
// for the manager's lifetime. The setters installed into materials refer to the manager, so replacing the
// CSM, the geometry textures or a getter reaches every material at its next draw, and no material may be
// drawn after the manager is gone. Main thread with the GL context current.
class MaterialManager final : public EffectMaterialSource
{
public:
  using MaterialPtr = gsl_lite::not_null<std::shared_ptr<Material>>;
  using NoiseTextureHandle = gl::TextureHandle<gl::Texture2D<gl::RGBA8>>;
  using GeometryTextures = gl::Texture2DArray<gl::PremultipliedSRGBA8>;
  using GeometryTexturesHandle = gl::TextureHandle<GeometryTextures>;
  // How far the frame lies between two logic ticks, 0 to 1.
  using InterTickFactorGetter = std::function<float()>;
  // A time point whose count is the time since the scene graph was created.
  using TimeGetter = std::function<std::chrono::steady_clock::time_point()>;
  using LightingModeGetter = std::function<int32_t()>;
  // Whether skeletal nodes should hand out smoothed bone matrices.
  using SmoothingSwitch = std::function<bool()>;

  // The "CSMVSM" uniform block (std140): the four splits' blurred shadow textures, each handle followed
  // by 8 bytes of padding.
  struct CsmHandleContainer
  {
    struct Entry
    {
      uint64_t handle = 0;
      uint64_t padding = 0;

      [[nodiscard]] bool operator==(const Entry&) const noexcept = default;
    };
    std::array<Entry, 4> entries{};

    [[nodiscard]] bool operator==(const CsmHandleContainer&) const noexcept = default;
  };
  static_assert(sizeof(CsmHandleContainer) == 64);

  using CsmHandlesBuffer = gl::Buffer<CsmHandleContainer, gl::api::BufferTarget::UniformBuffer>;

  // While it lives, every "u_interTickFactor" the manager feeds reads 0. Guards may nest; destroyed in
  // reverse order they restore the getter the manager had before the first.
  class InterTickFactorOverride final
  {
  public:
    explicit InterTickFactorOverride(MaterialManager& manager);
    ~InterTickFactorOverride();
    InterTickFactorOverride(const InterTickFactorOverride&) = delete;
    InterTickFactorOverride& operator=(const InterTickFactorOverride&) = delete;
    InterTickFactorOverride(InterTickFactorOverride&&) = delete;
    InterTickFactorOverride& operator=(InterTickFactorOverride&&) = delete;

  private:
    MaterialManager& m_manager;
    InterTickFactorGetter m_replaced;
  };

  // Builds the noise texture; no material yet.
  MaterialManager(gsl_lite::not_null<std::shared_ptr<ShaderCache>> shaderCache,
    gsl_lite::not_null<std::shared_ptr<CameraProvider>> camera, InterTickFactorGetter interTickFactorGetter,
    TimeGetter timeGetter);
  ~MaterialManager() override;
  MaterialManager(const MaterialManager&) = delete;
  MaterialManager& operator=(const MaterialManager&) = delete;
  MaterialManager(MaterialManager&&) = delete;
  MaterialManager& operator=(MaterialManager&&) = delete;

  // The time every "u_time" the manager feeds reads, for the draws that set their own.
  [[nodiscard]] const TimeGetter& getTimeGetter() const noexcept
  {
    return m_timeGetter;
  }

  // shared resources
  void setCSM(const gsl_lite::not_null<std::shared_ptr<CSMProvider>>& csm);
  // A new sampler for the level's texture array: trilinear or nearest-within-level, with the anisotropy
  // (unclamped) when the driver supports anisotropic filtering.
  void setGeometryTextures(const gsl_lite::not_null<std::shared_ptr<GeometryTextures>>& textures, bool bilinear,
    const std::optional<float>& anisotropy);
  void setGeometryTextures(const gsl_lite::not_null<std::shared_ptr<GeometryTextures>>& textures);
  // A new sampler for the current texture array; nothing before the first setGeometryTextures.
  void setFiltering(bool bilinear, const std::optional<float>& anisotropy);
  [[nodiscard]] const std::shared_ptr<GeometryTexturesHandle>& getGeometryTextures() const noexcept
  {
    return m_geometryTexturesHandle;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<NoiseTextureHandle>>& getNoiseTexture() const noexcept
  {
    return m_noiseTexture;
  }

  // world materials; getGeometry requires geometry textures to be set
  [[nodiscard]] MaterialPtr getGeometry(bool inWater, bool skeletal, bool roomShadowing, bool opaque,
    const SmoothingSwitch& smooth, const LightingModeGetter& lightingMode);
  // The lighting-mode getter of the first request of a mode is the one that stays.
  [[nodiscard]] MaterialPtr getSprite(SpriteMaterialMode mode, const LightingModeGetter& lightingMode);
  [[nodiscard]] MaterialPtr getCSMDepthOnly(bool skeletal, const SmoothingSwitch& smooth) const;
  [[nodiscard]] MaterialPtr getDepthOnly(bool skeletal, const SmoothingSwitch& smooth) const;
  [[nodiscard]] MaterialPtr getGhost(const SmoothingSwitch& smooth);
  [[nodiscard]] MaterialPtr getWaterSurface();
  [[nodiscard]] MaterialPtr getLightning();
  [[nodiscard]] MaterialPtr getDust();
  [[nodiscard]] MaterialPtr getGhostName();

  // screen-space and effect materials
  [[nodiscard]] MaterialPtr getWorldComposition(bool inWater, bool dof);
  [[nodiscard]] MaterialPtr getUi();
  [[nodiscard]] MaterialPtr getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio) override;
  [[nodiscard]] MaterialPtr getBackdrop(bool withAlphaMultiplier);
  [[nodiscard]] MaterialPtr getFXAA(uint8_t preset);
  [[nodiscard]] MaterialPtr getCRTV0();
  [[nodiscard]] MaterialPtr getCRTV1();
  [[nodiscard]] MaterialPtr getCRTV2();
  [[nodiscard]] MaterialPtr getBrightnessContrast(int8_t brightness, int8_t contrast);
  [[nodiscard]] MaterialPtr getVelvia();
  [[nodiscard]] MaterialPtr getDeath();
  [[nodiscard]] MaterialPtr getFilmGrain();
  [[nodiscard]] MaterialPtr getLensDistortion();
  [[nodiscard]] MaterialPtr getMasking(bool ao, bool edges);
  [[nodiscard]] MaterialPtr getUnderwaterMovement();
  [[nodiscard]] MaterialPtr getReflective();
  [[nodiscard]] MaterialPtr getBloom();
  [[nodiscard]] MaterialPtr getHBAO();
  [[nodiscard]] MaterialPtr getEdgeDetection();
  [[nodiscard]] MaterialPtr getEdgeDilation();
  [[nodiscard]] MaterialPtr getVSMSquare();
  // blurDir (1 or 2) is part of the key and feeds "u_blurDir"; the program depends on extent and blurDim.
  [[nodiscard]] MaterialPtr getFastGaussBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override;
  [[nodiscard]] MaterialPtr getFastBoxBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override;
  [[nodiscard]] MaterialPtr getBloomDownsample();
  [[nodiscard]] MaterialPtr getBloomUpsample();

  // Sets "u_strength" of the shared death material, creating it when needed.
  void setDeathStrength(float strength);

private:
  using SingleCache = std::shared_ptr<Material>;
  template <typename... Key> using MapCache = std::map<std::tuple<Key...>, MaterialPtr>;

  void bindNoiseAndTime(const Material& material) const;
  // Setters and binders that read the manager's current state at draw time.
  void installGeometryTextures(Material& material, const char* uniformName) const;
  void installInterTickFactor(const Material& material) const;
  void installBoneTransforms(const Material& material, const SmoothingSwitch& smooth, bool required) const;
  void installCsm(const Material& material);
  // A screen-space material of a program without arguments: SSE(false), with noise and time when asked.
  [[nodiscard]] MaterialPtr getScreenEffect(SingleCache& cache,
    const std::function<gsl_lite::not_null<std::shared_ptr<ShaderProgram>>()>& program, bool noiseAndTime);
  [[nodiscard]] MaterialPtr getBlur(bool gauss, uint8_t extent, uint8_t blurDir, uint8_t blurDim);

  gsl_lite::not_null<std::shared_ptr<ShaderCache>> m_shaderCache;
  gsl_lite::not_null<std::shared_ptr<NoiseTextureHandle>> m_noiseTexture;

  MapCache<uint8_t> m_fxaa;
  SingleCache m_crtV0;
  SingleCache m_crtV1;
  SingleCache m_crtV2;
  MapCache<int8_t, int8_t> m_brightnessContrast;
  SingleCache m_velvia;
  SingleCache m_death;
  SingleCache m_filmGrain;
  SingleCache m_lensDistortion;
  MapCache<bool, bool> m_masking;
  SingleCache m_underwaterMovement;
  SingleCache m_reflective;
  SingleCache m_bloom;
  MapCache<SpriteMaterialMode> m_sprite;
  SingleCache m_ghost;
  SingleCache m_waterSurface;
  SingleCache m_lightning;
  MapCache<bool, bool> m_worldComposition;
  SingleCache m_ui;
  MapCache<bool, bool, bool> m_flat;
  MapCache<uint8_t, uint8_t, uint8_t> m_fastGaussBlur;
  MapCache<uint8_t, uint8_t, uint8_t> m_fastBoxBlur;
  SingleCache m_bloomDownsample;
  SingleCache m_bloomUpsample;
  MapCache<bool> m_backdrop;
  SingleCache m_hbao;
  SingleCache m_edgeDetection;
  SingleCache m_edgeDilation;
  SingleCache m_vsmSquare;
  SingleCache m_dust;
  SingleCache m_ghostName;

  std::shared_ptr<CSMProvider> m_csm;
  gsl_lite::not_null<std::shared_ptr<CameraProvider>> m_camera;
  std::shared_ptr<GeometryTexturesHandle> m_geometryTexturesHandle;
  std::shared_ptr<CsmHandlesBuffer> m_csmHandlesBuffer;
  // What m_csmHandlesBuffer holds: the handles change only with the shadow maps, not per draw.
  CsmHandleContainer m_csmHandles;
  InterTickFactorGetter m_interTickFactorGetter;
  TimeGetter m_timeGetter;
};
} // namespace render::material
