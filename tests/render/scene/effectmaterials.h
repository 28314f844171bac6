// A stand-in for the material manager's screen-space materials: the flat and blur materials built on a
// shader cache over the engine's shader folder, cached per argument tuple, with their render states.
#pragma once

#include "render/material/effectmaterialsource.h"
#include "render/material/material.h"
#include "render/material/shadercache.h"

#include <filesystem>
#include <map>
#include <tuple>

namespace scenetest
{
inline void configureForScreenSpaceEffect(render::material::Material& material, bool transparent)
{
  using gl::api::BlendingFactor;
  auto& state = material.getRenderState();
  state.setDepthTest(false);
  state.setDepthWrite(false);
  state.setBlend(0, transparent);
  if(transparent)
    state.setBlendFactors(
      0, BlendingFactor::One, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha, BlendingFactor::OneMinusSrcAlpha);
}

class EffectMaterials final : public render::material::EffectMaterialSource
{
public:
  using MaterialPtr = gsl_lite::not_null<std::shared_ptr<render::material::Material>>;

  explicit EffectMaterials(std::filesystem::path shaderFolder) : m_cache{std::move(shaderFolder)}
  {
  }

  MaterialPtr getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio) override
  {
    const auto key = std::make_tuple(withAlphaMultiplier, invertY, withAspectRatio);
    if(const auto it = m_flat.find(key); it != m_flat.end())
      return it->second;
    auto material =
      gsl_lite::make_shared<render::material::Material>(m_cache.getFlat(withAlphaMultiplier, invertY, withAspectRatio));
    configureForScreenSpaceEffect(*material, true);
    material->getRenderState().setBlend(0, withAlphaMultiplier);
    return m_flat.emplace(key, material).first->second;
  }

  MaterialPtr getFastGaussBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override
  {
    return getBlur(true, extent, blurDir, blurDim);
  }

  MaterialPtr getFastBoxBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override
  {
    return getBlur(false, extent, blurDir, blurDim);
  }

  int blurRequests = 0;

private:
  MaterialPtr getBlur(bool gauss, uint8_t extent, uint8_t blurDir, uint8_t blurDim)
  {
    ++blurRequests;
    const auto key = std::make_tuple(gauss, extent, blurDir, blurDim);
    if(const auto it = m_blurs.find(key); it != m_blurs.end())
      return it->second;
    auto material = gsl_lite::make_shared<render::material::Material>(
      gauss ? m_cache.getFastGaussBlur(extent, blurDim) : m_cache.getFastBoxBlur(extent, blurDim));
    configureForScreenSpaceEffect(*material, false);
    const auto blurDirParameter = material->getUniform("u_blurDir");
    gsl_Assert(blurDirParameter != nullptr);
    blurDirParameter->set(static_cast<int32_t>(blurDir));
    return m_blurs.emplace(key, material).first->second;
  }

  render::material::ShaderCache m_cache;
  std::map<std::tuple<bool, bool, bool>, MaterialPtr> m_flat;
  std::map<std::tuple<bool, uint8_t, uint8_t, uint8_t>, MaterialPtr> m_blurs;
};
} // namespace scenetest
