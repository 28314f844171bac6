// The screen-space materials exactly as the game makes them (the material manager over the engine's shader
// folder), counting the blur requests.
#pragma once

#include "render/material/effectmaterialsource.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"

#include <chrono>
#include <filesystem>
#include <glm/vec2.hpp>

namespace scenetest
{
// Adapts MaterialManager to the EffectMaterialSource interface for tests: every getter forwards to
// the manager unchanged, and the two blur getters also count themselves in blurRequests.
class EffectMaterials final : public render::material::EffectMaterialSource
{
public:
  using MaterialPtr = gsl_lite::not_null<std::shared_ptr<render::material::Material>>;

  // Needs the GL context.
  explicit EffectMaterials(std::filesystem::path shaderFolder)
      : m_manager{gsl_lite::make_shared<render::material::ShaderCache>(std::move(shaderFolder)),
          gsl_lite::make_shared<render::scene::Camera>(glm::vec2{8, 8}, 1.0f, 100.0f), []() { return 0.0f; },
          []()
          {
            // Both callbacks handed to the manager return fixed values, 0 and a
            // default-constructed time point, so nothing they feed changes between calls.
            return std::chrono::steady_clock::time_point{};
          }}
  {
  }

  MaterialPtr getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio) override
  {
    return m_manager.getFlat(withAlphaMultiplier, invertY, withAspectRatio);
  }

  MaterialPtr getFastGaussBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override
  {
    // Incremented before forwarding, so a request that throws is still counted.
    ++blurRequests;
    return m_manager.getFastGaussBlur(extent, blurDir, blurDim);
  }

  MaterialPtr getFastBoxBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim) override
  {
    ++blurRequests;
    return m_manager.getFastBoxBlur(extent, blurDir, blurDim);
  }

  // Gauss and box requests are summed together and getFlat leaves the count alone; it is public so
  // a test can read or reset it.
  int blurRequests = 0;

private:
  render::material::MaterialManager m_manager;
};
} // namespace scenetest
