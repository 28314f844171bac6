#include "renderstate.h"

#include "api.h"

#include <cmath>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl
{
namespace
{
struct CurrentState
{
  RenderState cache;
  bool initialized = false;
};

CurrentState& currentState()
{
  static CurrentState state;
  return state;
}

// Sends a setting when this state holds it and the cache lacks it or holds another value; the cache then
// takes it. Returns whether it was sent.
template <typename T, typename Send>
bool sendIfChanged(const std::optional<T>& wanted, std::optional<T>& cached, const Send& send)
{
  if(!wanted.has_value() || cached == wanted)
    return false;
  send(*wanted);
  cached = wanted;
  return true;
}

void setCapability(GLenum capability, bool enabled)
{
  if(enabled)
    glEnable(capability);
  else
    glDisable(capability);
}

auto capability(GLenum cap)
{
  return [cap](bool enabled)
  {
    setCapability(cap, enabled);
  };
}

template <typename E> constexpr GLenum e(E value) noexcept
{
  return static_cast<GLenum>(value);
}
} // namespace

void RenderState::merge(const RenderState& other)
{
  if(!other.m_maySet.value)
    return;
  m_maySet.value = true;
  const auto take = [](auto& mine, const auto& theirs)
  {
    if(theirs.has_value())
      mine = theirs;
  };
  take(m_viewport, other.m_viewport);
  take(m_cullFaceEnabled, other.m_cullFaceEnabled);
  take(m_depthTestEnabled, other.m_depthTestEnabled);
  take(m_depthWriteEnabled, other.m_depthWriteEnabled);
  take(m_depthClampEnabled, other.m_depthClampEnabled);
  take(m_depthFunction, other.m_depthFunction);
  for(std::size_t i = 0; i < DrawBuffers; ++i)
  {
    take(m_blendEnabled[i], other.m_blendEnabled[i]);
    take(m_blendFactors[i], other.m_blendFactors[i]);
  }
  take(m_cullFaceSide, other.m_cullFaceSide);
  take(m_frontFace, other.m_frontFace);
  take(m_lineWidth, other.m_lineWidth);
  take(m_lineSmooth, other.m_lineSmooth);
  take(m_scissorTest, other.m_scissorTest);
  take(m_scissorRegion, other.m_scissorRegion);
  take(m_polygonOffsetFillEnabled, other.m_polygonOffsetFillEnabled);
  take(m_programPointSizeEnabled, other.m_programPointSizeEnabled);
  take(m_polygonOffset, other.m_polygonOffset);
}

void RenderState::apply() const
{
  static_cast<void>(getCurrentState());
  auto& cache = currentState().cache;
  // The cache takes its settings from this state only.
  if(m_maySet.value)
    cache.m_maySet.value = true;

  const bool viewportSent =
    sendIfChanged(m_viewport, cache.m_viewport, [](const glm::ivec2& size) { glViewport(0, 0, size.x, size.y); });
  sendIfChanged(m_program, cache.m_program, [](uint32_t program) { glUseProgram(program); });

  for(std::size_t i = 0; i < DrawBuffers; ++i)
  {
    sendIfChanged(m_blendEnabled[i], cache.m_blendEnabled[i],
      [i](bool enabled)
      {
        if(enabled)
          glEnablei(GL_BLEND, static_cast<GLuint>(i));
        else
          glDisablei(GL_BLEND, static_cast<GLuint>(i));
      });
  }
  for(std::size_t i = 0; i < DrawBuffers; ++i)
  {
    sendIfChanged(m_blendFactors[i], cache.m_blendFactors[i],
      [i](const BlendFactors& factors)
      {
        const auto& [srcRgb, srcAlpha, dstRgb, dstAlpha] = factors;
        glBlendFuncSeparatei(static_cast<GLuint>(i), e(srcRgb), e(dstRgb), e(srcAlpha), e(dstAlpha));
      });
  }

  sendIfChanged(m_cullFaceEnabled, cache.m_cullFaceEnabled, capability(GL_CULL_FACE));
  sendIfChanged(m_cullFaceSide, cache.m_cullFaceSide, [](api::CullFaceMode side) { glCullFace(e(side)); });
  sendIfChanged(m_frontFace, cache.m_frontFace, [](api::FrontFaceDirection direction) { glFrontFace(e(direction)); });
  sendIfChanged(m_lineWidth, cache.m_lineWidth, [](float width) { glLineWidth(width); });
  sendIfChanged(m_lineSmooth, cache.m_lineSmooth, capability(GL_LINE_SMOOTH));
  sendIfChanged(m_depthTestEnabled, cache.m_depthTestEnabled, capability(GL_DEPTH_TEST));
  sendIfChanged(
    m_depthWriteEnabled, cache.m_depthWriteEnabled, [](bool enabled) { glDepthMask(enabled ? GL_TRUE : GL_FALSE); });
  sendIfChanged(m_depthClampEnabled, cache.m_depthClampEnabled, capability(GL_DEPTH_CLAMP));
  sendIfChanged(m_depthFunction, cache.m_depthFunction, [](api::DepthFunction function) { glDepthFunc(e(function)); });
  sendIfChanged(m_scissorTest, cache.m_scissorTest, capability(GL_SCISSOR_TEST));

  // The region is relative to the viewport: it is recorded only once a viewport is known, and a new
  // viewport re-sends it scaled to the new size.
  bool regionChanged = false;
  if(m_scissorRegion.has_value() && cache.m_scissorRegion != m_scissorRegion && cache.m_viewport.has_value())
  {
    cache.m_scissorRegion = m_scissorRegion;
    regionChanged = true;
  }
  if((regionChanged || viewportSent) && cache.m_scissorRegion.has_value())
  {
    gsl_Assert(cache.m_viewport.has_value());
    const auto viewport = glm::vec2{*cache.m_viewport};
    const auto& [xy, size] = *cache.m_scissorRegion;
    glScissor(static_cast<GLint>(std::floor((xy.x + 1) * viewport.x * 0.5f)),
      static_cast<GLint>(std::floor((xy.y + 1) * viewport.y * 0.5f)),
      static_cast<GLsizei>(std::ceil(viewport.x * size.x * 0.5f)),
      static_cast<GLsizei>(std::ceil(viewport.y * size.y * 0.5f)));
  }

  sendIfChanged(m_programPointSizeEnabled, cache.m_programPointSizeEnabled, capability(GL_PROGRAM_POINT_SIZE));

  // Fill flag and offset go together. An absent flag leaves GL alone unless an offset asks to be sent.
  const bool fillChanged =
    m_polygonOffsetFillEnabled.has_value() && m_polygonOffsetFillEnabled != cache.m_polygonOffsetFillEnabled;
  const bool offsetChanged = m_polygonOffset.has_value() && m_polygonOffset != cache.m_polygonOffset;
  if(fillChanged || offsetChanged)
  {
    gsl_Assert(m_polygonOffsetFillEnabled.has_value());
    if(*m_polygonOffsetFillEnabled)
    {
      gsl_Assert(m_polygonOffset.has_value());
      glEnable(GL_POLYGON_OFFSET_FILL);
      const auto& [factor, units] = *m_polygonOffset;
      glPolygonOffset(factor, units);
      cache.m_polygonOffset = m_polygonOffset;
    }
    else
    {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
      cache.m_polygonOffset = PolygonOffset{0.0f, 0.0f};
    }
    cache.m_polygonOffsetFillEnabled = m_polygonOffsetFillEnabled;
  }
}

RenderState& RenderState::getWantedState()
{
  static RenderState wanted;
  return wanted;
}

void RenderState::applyWantedState()
{
  getWantedState().apply();
}

RenderState RenderState::getDefaults()
{
  static const RenderState defaults = []
  {
    RenderState state;
    state.setCullFace(true);
    state.setDepthTest(true);
    state.setDepthWrite(true);
    state.setDepthClamp(false);
    state.setDepthFunction(api::DepthFunction::Less);
    for(std::size_t i = 0; i < DrawBuffers; ++i)
    {
      state.setBlend(i, false);
      state.setBlendFactors(i, api::BlendingFactor::SrcAlpha, api::BlendingFactor::SrcAlpha,
        api::BlendingFactor::OneMinusSrcAlpha, api::BlendingFactor::OneMinusSrcAlpha);
    }
    state.setCullFaceSide(api::CullFaceMode::Back);
    state.setFrontFace(api::FrontFaceDirection::Ccw);
    state.setLineWidth(1.0f);
    state.setLineSmooth(true);
    state.setScissorTest(false);
    state.setScissorRegion({0.0f, 0.0f}, {0.0f, 0.0f});
    state.setPolygonOffsetFill(false);
    state.setProgramPointSize(false);
    state.setPolygonOffset(0.0f, 0.0f);
    return state;
  }();
  return defaults;
}

const RenderState& RenderState::getCurrentState(bool reset)
{
  auto& state = currentState();
  if(!state.initialized || reset)
  {
    // A reset context holds no buffer bindings this process knows of either.
    api::forgetIndexedBufferBindings();
    state.cache = RenderState{};
    state.initialized = true;
    getWantedState().apply();
  }
  return state.cache;
}

void RenderState::resetWantedState()
{
  getWantedState() = getDefaults();
  getCurrentState(true);
}
} // namespace gl
