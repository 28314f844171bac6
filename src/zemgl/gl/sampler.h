// Sampler objects: how a bindless texture handle filters and wraps. Configured fully before a handle is made.
#pragma once

#include "glenums.h"
#include "livecount.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace gl
{
// One GL sampler object. A new sampler samples nearest with clamped edges.
class Sampler final
{
public:
  explicit Sampler(std::string_view label);
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;
  Sampler(Sampler&&) = delete;
  Sampler& operator=(Sampler&&) = delete;

  Sampler& set(api::SamplerParameter parameter, int32_t value);
  Sampler& set(api::SamplerParameter parameter, float value);
  // values: as many floats as the parameter takes (four for the border colour).
  Sampler& set(api::SamplerParameter parameter, const float* values);
  Sampler& set(api::TextureMinFilter filter);
  Sampler& set(api::TextureMagFilter filter);
  // parameter: one of the three wrap axes.
  Sampler& set(api::SamplerParameter parameter, api::TextureWrapMode mode);
  Sampler& set(api::TextureCompareMode mode);

  [[nodiscard]] uint32_t getHandle() const noexcept
  {
    return m_handle;
  }

  // The number of samplers alive in the process.
  [[nodiscard]] static std::size_t getLiveCount() noexcept
  {
    return LiveCount<Sampler>::get();
  }

private:
  uint32_t m_handle = 0;
  LiveCount<Sampler> m_liveCount;
};

// One setter call, for configuring an owned sampler in one expression:
//   std::make_unique<gl::Sampler>("x") | gl::set(api::TextureMinFilter::Linear) | ...
struct SamplerSetting
{
  std::function<void(Sampler&)> apply;
};

template <typename... Args> [[nodiscard]] SamplerSetting set(Args... args)
{
  return SamplerSetting{[=](Sampler& sampler)
    {
      sampler.set(args...);
    }};
}

// Applies the setting and hands the sampler on. A null sampler fails a contract check.
[[nodiscard]] std::unique_ptr<Sampler> operator|(std::unique_ptr<Sampler> sampler, const SamplerSetting& setting);
} // namespace gl
