// The only way the engine changes fixed-function GL state: optional settings, sent to GL only where they
// differ from a cache of what GL currently has.
#pragma once

#include "glenums.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/vec2.hpp>
#include <optional>
#include <tuple>
#include <type_traits>

namespace gl
{
// A set of optional settings; an absent setting leaves the GL state untouched. Render code edits the
// process-wide wanted state (directly or by merging framebuffer and render-context states into it), and
// every draw applies the wanted state first. Main thread only.
// Stored compactly, so that copies are plain copies, merges are mask arithmetic plus a store per held value, and
// applying finds what differs from GL's state by comparing words.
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
    setSlot(ViewportSlot, pack(viewport));
  }
  // program: the GL name of the program to use.
  void setProgram(uint32_t program)
  {
    setSlot(ProgramSlot, program);
  }
  void setCullFace(bool enabled)
  {
    setFlag(CullFaceFlag, enabled);
  }
  void setDepthTest(bool enabled)
  {
    setFlag(DepthTestFlag, enabled);
  }
  void setDepthWrite(bool enabled)
  {
    setFlag(DepthWriteFlag, enabled);
  }
  void setDepthClamp(bool enabled)
  {
    setFlag(DepthClampFlag, enabled);
  }
  // Whether draws write colour at all (every channel of every draw buffer); off for passes that only lay
  // depth.
  void setColorWrite(bool enabled)
  {
    setFlag(ColorWriteFlag, enabled);
  }
  void setDepthFunction(api::DepthFunction function)
  {
    setSlot(DepthFunctionSlot, static_cast<uint32_t>(function));
  }
  // drawBuffer: 0 to 7; a larger index throws std::out_of_range.
  void setBlend(std::size_t drawBuffer, bool enabled)
  {
    setFlag(BlendFlag0 + checkedDrawBuffer(drawBuffer), enabled);
  }
  // Every GL blending factor fits 16 bits; a value that does not is a contract failure.
  void setBlendFactors(std::size_t drawBuffer, api::BlendingFactor srcRgb, api::BlendingFactor srcAlpha,
    api::BlendingFactor dstRgb, api::BlendingFactor dstAlpha);
  void setCullFaceSide(api::CullFaceMode side)
  {
    setSlot(CullFaceSideSlot, static_cast<uint32_t>(side));
  }
  void setFrontFace(api::FrontFaceDirection direction)
  {
    setSlot(FrontFaceSlot, static_cast<uint32_t>(direction));
  }
  void setLineWidth(float width)
  {
    setSlot(LineWidthSlot, pack(width));
  }
  void setLineSmooth(bool enabled)
  {
    setFlag(LineSmoothFlag, enabled);
  }
  void setScissorTest(bool enabled)
  {
    setFlag(ScissorTestFlag, enabled);
  }
  void setScissorRegion(const glm::vec2& xy, const glm::vec2& size)
  {
    setSlot(ScissorXySlot, pack(xy));
    setSlot(ScissorSizeSlot, pack(size));
  }
  void setPolygonOffsetFill(bool enabled)
  {
    setFlag(PolygonOffsetFillFlag, enabled);
  }
  void setProgramPointSize(bool enabled)
  {
    setFlag(ProgramPointSizeFlag, enabled);
  }
  void setPolygonOffset(float factor, float units)
  {
    setSlot(PolygonOffsetSlot, pack(glm::vec2{factor, units}));
  }

  // accessors
  [[nodiscard]] std::optional<glm::ivec2> getViewport() const noexcept
  {
    return slot<glm::ivec2>(ViewportSlot);
  }
  [[nodiscard]] std::optional<uint32_t> getProgram() const noexcept
  {
    return slot<uint32_t>(ProgramSlot);
  }
  [[nodiscard]] std::optional<bool> getCullFace() const noexcept
  {
    return flag(CullFaceFlag);
  }
  [[nodiscard]] std::optional<bool> getDepthTest() const noexcept
  {
    return flag(DepthTestFlag);
  }
  [[nodiscard]] std::optional<bool> getDepthWrite() const noexcept
  {
    return flag(DepthWriteFlag);
  }
  [[nodiscard]] std::optional<bool> getDepthClamp() const noexcept
  {
    return flag(DepthClampFlag);
  }
  [[nodiscard]] std::optional<bool> getColorWrite() const noexcept
  {
    return flag(ColorWriteFlag);
  }
  [[nodiscard]] std::optional<api::DepthFunction> getDepthFunction() const noexcept
  {
    return slot<api::DepthFunction>(DepthFunctionSlot);
  }
  [[nodiscard]] std::optional<bool> getBlend(std::size_t drawBuffer) const
  {
    return flag(BlendFlag0 + checkedDrawBuffer(drawBuffer));
  }
  [[nodiscard]] std::optional<BlendFactors> getBlendFactors(std::size_t drawBuffer) const;
  [[nodiscard]] std::optional<api::CullFaceMode> getCullFaceSide() const noexcept
  {
    return slot<api::CullFaceMode>(CullFaceSideSlot);
  }
  [[nodiscard]] std::optional<api::FrontFaceDirection> getFrontFace() const noexcept
  {
    return slot<api::FrontFaceDirection>(FrontFaceSlot);
  }
  [[nodiscard]] std::optional<float> getLineWidth() const noexcept
  {
    return slot<float>(LineWidthSlot);
  }
  [[nodiscard]] std::optional<bool> getLineSmooth() const noexcept
  {
    return flag(LineSmoothFlag);
  }
  [[nodiscard]] std::optional<bool> getScissorTest() const noexcept
  {
    return flag(ScissorTestFlag);
  }
  [[nodiscard]] std::optional<ScissorRegion> getScissorRegion() const noexcept
  {
    if(!holds(ScissorXySlot))
      return std::nullopt;
    return ScissorRegion{unpack<glm::vec2>(m_slots[ScissorXySlot]), unpack<glm::vec2>(m_slots[ScissorSizeSlot])};
  }
  [[nodiscard]] std::optional<bool> getPolygonOffsetFill() const noexcept
  {
    return flag(PolygonOffsetFillFlag);
  }
  [[nodiscard]] std::optional<bool> getProgramPointSize() const noexcept
  {
    return flag(ProgramPointSizeFlag);
  }
  [[nodiscard]] std::optional<PolygonOffset> getPolygonOffset() const noexcept
  {
    if(!holds(PolygonOffsetSlot))
      return std::nullopt;
    const auto offset = unpack<glm::vec2>(m_slots[PolygonOffsetSlot]);
    return PolygonOffset{offset.x, offset.y};
  }

  // Equal when both hold the same settings with equal values (floats compare as floats).
  [[nodiscard]] bool operator==(const RenderState& other) const noexcept;

private:
  // The on/off settings: bit i of m_flagsHeld says whether setting i is held, bit i of m_flags is its value.
  enum Flag : uint32_t
  {
    CullFaceFlag,
    DepthTestFlag,
    DepthWriteFlag,
    DepthClampFlag,
    LineSmoothFlag,
    ScissorTestFlag,
    PolygonOffsetFillFlag,
    ProgramPointSizeFlag,
    ColorWriteFlag,
    BlendFlag0, // one per draw buffer
  };
  // The other settings, one 64-bit word each (the scissor region two); bit i of m_slotsHeld says whether
  // slot i is held.
  enum Slot : uint32_t
  {
    ViewportSlot,
    ProgramSlot,
    DepthFunctionSlot,
    CullFaceSideSlot,
    FrontFaceSlot,
    LineWidthSlot,
    PolygonOffsetSlot,
    ScissorXySlot,
    ScissorSizeSlot,
    BlendFactorsSlot0, // one per draw buffer
    SlotCount = BlendFactorsSlot0 + DrawBuffers,
  };
  static_assert(BlendFlag0 + DrawBuffers <= 32 && SlotCount <= 32);
  static constexpr uint32_t bit(uint32_t index) noexcept
  {
    return uint32_t{1} << index;
  }
  // Slots holding floats, which compare as floats rather than as bits (0 equals -0, NaN equals nothing).
  static constexpr uint32_t FloatSlots =
    (1u << LineWidthSlot) | (1u << PolygonOffsetSlot) | (1u << ScissorXySlot) | (1u << ScissorSizeSlot);

  template <typename T> [[nodiscard]] static uint64_t pack(const T& value) noexcept
  {
    static_assert(sizeof(T) <= sizeof(uint64_t) && std::is_trivially_copyable_v<T>);
    uint64_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    return word;
  }
  template <typename T> [[nodiscard]] static T unpack(uint64_t word) noexcept
  {
    static_assert(sizeof(T) <= sizeof(uint64_t) && std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, &word, sizeof(T));
    return value;
  }
  [[nodiscard]] static uint32_t checkedDrawBuffer(std::size_t drawBuffer)
  {
    if(drawBuffer >= DrawBuffers)
      throwBadDrawBuffer(drawBuffer);
    return static_cast<uint32_t>(drawBuffer);
  }
  [[noreturn]] static void throwBadDrawBuffer(std::size_t drawBuffer);

  void setFlag(uint32_t index, bool enabled) noexcept
  {
    m_flagsHeld |= bit(index);
    m_flags = (m_flags & ~bit(index)) | (enabled ? bit(index) : 0u);
  }
  void setSlot(uint32_t index, uint64_t word) noexcept
  {
    m_slotsHeld |= bit(index);
    m_slots[index] = word;
  }
  [[nodiscard]] std::optional<bool> flag(uint32_t index) const noexcept
  {
    if((m_flagsHeld & bit(index)) == 0)
      return std::nullopt;
    return (m_flags & bit(index)) != 0;
  }
  [[nodiscard]] bool holds(uint32_t index) const noexcept
  {
    return (m_slotsHeld & bit(index)) != 0;
  }
  template <typename T> [[nodiscard]] std::optional<T> slot(uint32_t index) const noexcept
  {
    if(!holds(index))
      return std::nullopt;
    return unpack<T>(m_slots[index]);
  }
  // The held slots of this state whose value other lacks or holds differently.
  [[nodiscard]] uint32_t slotsDifferingFrom(const RenderState& other) const noexcept;

  // Bits outside m_flagsHeld are 0 in m_flags; slots outside m_slotsHeld are 0.
  uint32_t m_flagsHeld = 0;
  uint32_t m_flags = 0;
  uint32_t m_slotsHeld = 0;
  std::array<uint64_t, SlotCount> m_slots{};
};
static_assert(std::is_trivially_copyable_v<RenderState>);
} // namespace gl
