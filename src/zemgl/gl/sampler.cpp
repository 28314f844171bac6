/*
 * Wraps one GL sampler object: the constructor generates the name, sets clamped-edge nearest
 * sampling and labels it, and the destructor deletes it. Each set overload passes one parameter
 * straight to glSamplerParameter and returns the sampler for chaining; the enum overloads cast to
 * int32_t and go through the integer one. operator| runs a SamplerSetting on an owned sampler and
 * passes ownership back out.
 */
#include "sampler.h"

#include "api.h"

#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl
{
Sampler::Sampler(std::string_view label)
{
  glGenSamplers(1, &m_handle);
  // A zero name means generation failed, and the contract check fails before any parameter is set
  // on it.
  gsl_Ensures(m_handle != 0);
  glSamplerParameteri(m_handle, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(m_handle, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(m_handle, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(m_handle, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gsl_Ensures(api::isSampler(m_handle));
  // Sampler labels are short and not cut to the driver's maximum.
  api::objectLabel(api::ObjectIdentifier::Sampler, m_handle, label, false);
}

Sampler::~Sampler()
{
  glDeleteSamplers(1, &m_handle);
}

Sampler& Sampler::set(api::SamplerParameter parameter, int32_t value)
{
  glSamplerParameteri(m_handle, static_cast<GLenum>(parameter), value);
  return *this;
}

Sampler& Sampler::set(api::SamplerParameter parameter, float value)
{
  glSamplerParameterf(m_handle, static_cast<GLenum>(parameter), value);
  return *this;
}

Sampler& Sampler::set(api::SamplerParameter parameter, const float* values)
{
  gsl_Expects(values != nullptr);
  glSamplerParameterfv(m_handle, static_cast<GLenum>(parameter), values);
  return *this;
}

Sampler& Sampler::set(api::TextureMinFilter filter)
{
  return set(api::SamplerParameter::TextureMinFilter, static_cast<int32_t>(filter));
}

Sampler& Sampler::set(api::TextureMagFilter filter)
{
  return set(api::SamplerParameter::TextureMagFilter, static_cast<int32_t>(filter));
}

Sampler& Sampler::set(api::SamplerParameter parameter, api::TextureWrapMode mode)
{
  return set(parameter, static_cast<int32_t>(mode));
}

Sampler& Sampler::set(api::TextureCompareMode mode)
{
  return set(api::SamplerParameter::TextureCompareMode, static_cast<int32_t>(mode));
}

std::unique_ptr<Sampler> operator|(std::unique_ptr<Sampler> sampler, const SamplerSetting& setting)
{
  gsl_Expects(sampler != nullptr);
  // The pointer is returned by value, so each | in a chain moves ownership on to the next step.
  setting.apply(*sampler);
  return sampler;
}
} // namespace gl
