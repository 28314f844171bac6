// The only way the engine changes fixed-function GL state: optional settings, sent to GL only where they
// differ from a cache of what GL currently has.
#pragma once

#include "glenums.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <tuple>

namespace gl
{
// A set of optional settings; an absent setting leaves the GL state untouched. Render code edits the
// process-wide wanted state (directly or by merging framebuffer and render-context states into it), and
// every draw applies the wanted state first. Main thread only.
class RenderState final
{
public:
  static constexpr std::size_t DrawBuffers = 8;
  // (srcRgb, srcAlpha, dstRgb, dstAlpha)
  using BlendFactors = std::tuple<api::BlendingFactor, api::BlendingFactor, api::BlendingFactor, api::BlendingFactor>;
  // (lower-left corner, extent) in normalized device coordinates of the viewport; size 2 covers it.
  using ScissorRegion = std::tuple<glm::vec2, glm::vec2>;
  // (factor, units)
  using PolygonOffset = std::tuple<float, float>;

  // Every setting that other holds overwrites this one's, blending entry by entry. The program is never
  // merged: a merged state keeps its own.
  void merge(const RenderState& other);

  // Sends this state to GL where it differs from the current-state cache, and updates the cache.
  void apply() const;

  [[nodiscard]] static RenderState& getWantedState();
  // Applies the wanted state; called immediately before every draw call.
  static void applyWantedState();
  [[nodiscard]] static RenderState getDefaults();
  // The current-state cache; (re)initialising it empties it and applies the wanted state, so every
  // setting the wanted state holds is sent.
  static const RenderState& getCurrentState(bool reset = false);
  // Wanted state = defaults, then sends all of them.
  static void resetWantedState();

  // setters, each storing a value
  void setViewport(const glm::ivec2& viewport)
  {
    m_viewport = viewport;
    m_maySet.value = true;
  }
  // program: the GL name of the program to use.
  void setProgram(uint32_t program)
  {
    m_program = program;
  }
  void setCullFace(bool enabled)
  {
    m_cullFaceEnabled = enabled;
    m_maySet.value = true;
  }
  void setDepthTest(bool enabled)
  {
    m_depthTestEnabled = enabled;
    m_maySet.value = true;
  }
  void setDepthWrite(bool enabled)
  {
    m_depthWriteEnabled = enabled;
    m_maySet.value = true;
  }
  void setDepthClamp(bool enabled)
  {
    m_depthClampEnabled = enabled;
    m_maySet.value = true;
  }
  void setDepthFunction(api::DepthFunction function)
  {
    m_depthFunction = function;
    m_maySet.value = true;
  }
  // drawBuffer: 0 to 7; a larger index throws std::out_of_range.
  void setBlend(std::size_t drawBuffer, bool enabled)
  {
    m_blendEnabled.at(drawBuffer) = enabled;
    m_maySet.value = true;
  }
  void setBlendFactors(std::size_t drawBuffer, api::BlendingFactor srcRgb, api::BlendingFactor srcAlpha,
    api::BlendingFactor dstRgb, api::BlendingFactor dstAlpha)
  {
    m_blendFactors.at(drawBuffer) = BlendFactors{srcRgb, srcAlpha, dstRgb, dstAlpha};
    m_maySet.value = true;
  }
  void setCullFaceSide(api::CullFaceMode side)
  {
    m_cullFaceSide = side;
    m_maySet.value = true;
  }
  void setFrontFace(api::FrontFaceDirection direction)
  {
    m_frontFace = direction;
    m_maySet.value = true;
  }
  void setLineWidth(float width)
  {
    m_lineWidth = width;
    m_maySet.value = true;
  }
  void setLineSmooth(bool enabled)
  {
    m_lineSmooth = enabled;
    m_maySet.value = true;
  }
  void setScissorTest(bool enabled)
  {
    m_scissorTest = enabled;
    m_maySet.value = true;
  }
  void setScissorRegion(const glm::vec2& xy, const glm::vec2& size)
  {
    m_scissorRegion = ScissorRegion{xy, size};
    m_maySet.value = true;
  }
  void setPolygonOffsetFill(bool enabled)
  {
    m_polygonOffsetFillEnabled = enabled;
    m_maySet.value = true;
  }
  void setProgramPointSize(bool enabled)
  {
    m_programPointSizeEnabled = enabled;
    m_maySet.value = true;
  }
  void setPolygonOffset(float factor, float units)
  {
    m_polygonOffset = PolygonOffset{factor, units};
    m_maySet.value = true;
  }

  // accessors
  [[nodiscard]] const auto& getViewport() const noexcept
  {
    return m_viewport;
  }
  [[nodiscard]] const auto& getProgram() const noexcept
  {
    return m_program;
  }
  [[nodiscard]] const auto& getCullFace() const noexcept
  {
    return m_cullFaceEnabled;
  }
  [[nodiscard]] const auto& getDepthTest() const noexcept
  {
    return m_depthTestEnabled;
  }
  [[nodiscard]] const auto& getDepthWrite() const noexcept
  {
    return m_depthWriteEnabled;
  }
  [[nodiscard]] const auto& getDepthClamp() const noexcept
  {
    return m_depthClampEnabled;
  }
  [[nodiscard]] const auto& getDepthFunction() const noexcept
  {
    return m_depthFunction;
  }
  [[nodiscard]] const std::optional<bool>& getBlend(std::size_t drawBuffer) const
  {
    return m_blendEnabled.at(drawBuffer);
  }
  [[nodiscard]] const std::optional<BlendFactors>& getBlendFactors(std::size_t drawBuffer) const
  {
    return m_blendFactors.at(drawBuffer);
  }
  [[nodiscard]] const auto& getCullFaceSide() const noexcept
  {
    return m_cullFaceSide;
  }
  [[nodiscard]] const auto& getFrontFace() const noexcept
  {
    return m_frontFace;
  }
  [[nodiscard]] const auto& getLineWidth() const noexcept
  {
    return m_lineWidth;
  }
  [[nodiscard]] const auto& getLineSmooth() const noexcept
  {
    return m_lineSmooth;
  }
  [[nodiscard]] const auto& getScissorTest() const noexcept
  {
    return m_scissorTest;
  }
  [[nodiscard]] const auto& getScissorRegion() const noexcept
  {
    return m_scissorRegion;
  }
  [[nodiscard]] const auto& getPolygonOffsetFill() const noexcept
  {
    return m_polygonOffsetFillEnabled;
  }
  [[nodiscard]] const auto& getProgramPointSize() const noexcept
  {
    return m_programPointSizeEnabled;
  }
  [[nodiscard]] const auto& getPolygonOffset() const noexcept
  {
    return m_polygonOffset;
  }

  [[nodiscard]] bool operator==(const RenderState&) const = default;

private:
  // Whether any setting but the program may be engaged: false only when none is, so that merging a state
  // without settings (most nodes' and meshes') costs one test. Never part of a comparison.
  struct MaySet
  {
    bool value = false;

    [[nodiscard]] bool operator==(const MaySet&) const noexcept
    {
      return true;
    }
  };

  MaySet m_maySet;
  std::optional<glm::ivec2> m_viewport;
  std::optional<uint32_t> m_program;
  std::optional<bool> m_cullFaceEnabled;
  std::optional<bool> m_depthTestEnabled;
  std::optional<bool> m_depthWriteEnabled;
  std::optional<bool> m_depthClampEnabled;
  std::optional<api::DepthFunction> m_depthFunction;
  std::array<std::optional<bool>, DrawBuffers> m_blendEnabled{};
  std::array<std::optional<BlendFactors>, DrawBuffers> m_blendFactors{};
  std::optional<api::CullFaceMode> m_cullFaceSide;
  std::optional<api::FrontFaceDirection> m_frontFace;
  std::optional<float> m_lineWidth;
  std::optional<bool> m_lineSmooth;
  std::optional<bool> m_scissorTest;
  std::optional<ScissorRegion> m_scissorRegion;
  std::optional<bool> m_polygonOffsetFillEnabled;
  std::optional<bool> m_programPointSizeEnabled;
  std::optional<PolygonOffset> m_polygonOffset;
};
} // namespace gl
