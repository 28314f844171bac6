/*
 * Implements RenderState's packing, comparison, merging and the apply step that sends only changed
 * settings to GL. One process-wide cache records what this code last sent; apply diffs this state
 * against it with mask arithmetic, issues GL calls in a fixed order, then copies what it sent into
 * the cache. The wanted state and the defaults are function-local statics, and getCurrentState
 * initialises the cache lazily by emptying it and applying the wanted state, so the first apply
 * after startup or a reset sends every held setting. The scissor region and the polygon offset are
 * cached by their own rules because each depends on another setting.
 */
#include "renderstate.h"

#include "api.h"

#include <bit>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <stdexcept>
#include <string>

namespace gl
{
namespace
{
// The cache of GL's state, plus whether it was started; until then getCurrentState empties it and
// applies the wanted state.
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

void setCapability(GLenum capability, bool enabled)
{
  if(enabled)
    glEnable(capability);
  else
    glDisable(capability);
}
} // namespace

void RenderState::setBlendFactors(std::size_t drawBuffer, api::BlendingFactor srcRgb, api::BlendingFactor srcAlpha,
  api::BlendingFactor dstRgb, api::BlendingFactor dstAlpha)
{
  // Checked first, so an out-of-range draw buffer throws before anything is stored.
  const auto index = checkedDrawBuffer(drawBuffer);
  // Four 16-bit factors fill the 64-bit slot exactly, kept in the order srcRgb, srcAlpha, dstRgb,
  // dstAlpha.
  std::array<uint16_t, 4> packed{};
  const std::array factors{srcRgb, srcAlpha, dstRgb, dstAlpha};
  for(std::size_t i = 0; i < factors.size(); ++i)
  {
    const auto value = static_cast<uint32_t>(factors[i]);
    gsl_Expects(value <= std::numeric_limits<uint16_t>::max());
    packed[i] = static_cast<uint16_t>(value);
  }
  setSlot(BlendFactorsSlot0 + index, pack(packed));
}

std::optional<RenderState::BlendFactors> RenderState::getBlendFactors(std::size_t drawBuffer) const
{
  const auto packed = slot<std::array<uint16_t, 4>>(BlendFactorsSlot0 + checkedDrawBuffer(drawBuffer));
  if(!packed.has_value())
    return std::nullopt;
  const auto factor = [&packed](std::size_t i) { return static_cast<api::BlendingFactor>((*packed)[i]); };
  return BlendFactors{factor(0), factor(1), factor(2), factor(3)};
}

void RenderState::throwBadDrawBuffer(std::size_t drawBuffer)
{
  BOOST_THROW_EXCEPTION(std::out_of_range{"draw buffer " + std::to_string(drawBuffer) + " out of range (0 to "
                                          + std::to_string(DrawBuffers - 1) + ")"});
}

uint32_t RenderState::slotsDifferingFrom(const RenderState& other) const noexcept
{
  // Slots both hold compare by value; a slot only this holds differs outright, and one only other
  // holds is ignored.
  const uint32_t both = m_slotsHeld & other.m_slotsHeld;
  // Every word compared at once, without a branch per slot (this runs before every draw); unheld slots are 0 in
  // both, and only the held ones count.
  uint32_t bitsDiffer = 0;
  for(uint32_t index = 0; index < SlotCount; ++index)
    bitsDiffer |= static_cast<uint32_t>(m_slots[index] != other.m_slots[index]) << index;
  uint32_t differing = (m_slotsHeld & ~other.m_slotsHeld) | (bitsDiffer & both & ~FloatSlots);
  // the few float slots compare as floats: equal bits may still differ (NaN), different bits be equal (0 and -0)
  for(uint32_t floats = both & FloatSlots; floats != 0; floats &= floats - 1)
  {
    // The lowest remaining float slot; with bits 5 and 6 set it visits 5, then 6 after floats &=
    // floats - 1 clears 5.
    const auto index = static_cast<uint32_t>(std::countr_zero(floats));
    // A line width unpacks as vec2 as well; its upper half is 0 in both words, since pack
    // zero-fills.
    if(!(unpack<glm::vec2>(m_slots[index]) == unpack<glm::vec2>(other.m_slots[index])))
      differing |= bit(index);
  }
  return differing;
}

bool RenderState::operator==(const RenderState& other) const noexcept
{
  return m_flagsHeld == other.m_flagsHeld && m_flags == other.m_flags && m_slotsHeld == other.m_slotsHeld
         && slotsDifferingFrom(other) == 0;
}

void RenderState::merge(const RenderState& other)
{
  // Most nodes and meshes hold nothing of their own.
  if((other.m_flagsHeld | other.m_slotsHeld) == 0)
    return;
  const auto slots = other.m_slotsHeld & ~bit(ProgramSlot);
  // Bits other holds take other's value, the rest keep this one's: m_flags 0b011 with other
  // holding 0b010 at value 0 gives 0b001. Other's unheld bits are 0, so the OR adds nothing else.
  m_flags = (m_flags & ~other.m_flagsHeld) | other.m_flags;
  m_flagsHeld |= other.m_flagsHeld;
  m_slotsHeld |= slots;
  for(auto remaining = slots; remaining != 0; remaining &= remaining - 1)
  {
    const auto index = std::countr_zero(remaining);
    m_slots[index] = other.m_slots[index];
  }
}

void RenderState::apply() const
{
  // Called for its effect: on first use it starts the cache, which applies the wanted state before
  // this apply diffs against it.
  static_cast<void>(getCurrentState());
  auto& cache = currentState().cache;

  // A held flag is sent when the cache lacks it or holds the other value: held 0b11, cache holding
  // 0b01 with the same values, gives 0b10.
  const uint32_t flags = m_flagsHeld & (~cache.m_flagsHeld | (m_flags ^ cache.m_flags));
  const uint32_t slots = slotsDifferingFrom(cache);
  // Nothing differs: no GL call and no change to the cache.
  if(flags == 0 && slots == 0)
    return;
  const auto flagChanged = [flags](uint32_t index) { return (flags & bit(index)) != 0; };
  const auto slotChanged = [slots](uint32_t index) { return (slots & bit(index)) != 0; };
  const auto on = [this](uint32_t index) { return (m_flags & bit(index)) != 0; };
  const auto sendCapability = [&](uint32_t index, GLenum capability)
  {
    if(flagChanged(index))
      setCapability(capability, on(index));
  };
  // Slots holding a GL enum keep it in the low 32 bits of the word.
  const auto value = [this](uint32_t index) { return static_cast<GLenum>(m_slots[index]); };

  // The viewport always starts at 0,0; only its size is stored.
  if(slotChanged(ViewportSlot))
  {
    const auto size = unpack<glm::ivec2>(m_slots[ViewportSlot]);
    glViewport(0, 0, size.x, size.y);
  }
  if(slotChanged(ProgramSlot))
    glUseProgram(static_cast<GLuint>(m_slots[ProgramSlot]));

  for(uint32_t i = 0; i < DrawBuffers; ++i)
  {
    if(!flagChanged(BlendFlag0 + i))
      continue;
    if(on(BlendFlag0 + i))
      glEnablei(GL_BLEND, i);
    else
      glDisablei(GL_BLEND, i);
  }
  for(uint32_t i = 0; i < DrawBuffers; ++i)
  {
    if(!slotChanged(BlendFactorsSlot0 + i))
      continue;
    const auto [srcRgb, srcAlpha, dstRgb, dstAlpha] = unpack<std::array<uint16_t, 4>>(m_slots[BlendFactorsSlot0 + i]);
    // glBlendFuncSeparatei takes both RGB factors before the alphas, unlike the stored order.
    glBlendFuncSeparatei(i, srcRgb, dstRgb, srcAlpha, dstAlpha);
  }

  sendCapability(CullFaceFlag, GL_CULL_FACE);
  if(slotChanged(CullFaceSideSlot))
    glCullFace(value(CullFaceSideSlot));
  if(slotChanged(FrontFaceSlot))
    glFrontFace(value(FrontFaceSlot));
  if(slotChanged(LineWidthSlot))
    glLineWidth(unpack<float>(m_slots[LineWidthSlot]));
  sendCapability(LineSmoothFlag, GL_LINE_SMOOTH);
  sendCapability(DepthTestFlag, GL_DEPTH_TEST);
  if(flagChanged(DepthWriteFlag))
    glDepthMask(on(DepthWriteFlag) ? GL_TRUE : GL_FALSE);
  sendCapability(DepthClampFlag, GL_DEPTH_CLAMP);
  if(flagChanged(ColorWriteFlag))
  {
    const GLboolean write = on(ColorWriteFlag) ? GL_TRUE : GL_FALSE;
    // One flag drives all four channels of every draw buffer.
    glColorMask(write, write, write, write);
  }
  if(slotChanged(DepthFunctionSlot))
    glDepthFunc(value(DepthFunctionSlot));
  sendCapability(ScissorTestFlag, GL_SCISSOR_TEST);

  // The cache takes every setting sent so far; the scissor region and the polygon offset follow their own rules.
  constexpr uint32_t OwnRuleFlags = bit(PolygonOffsetFillFlag);
  constexpr uint32_t OwnRuleSlots = bit(ScissorXySlot) | bit(ScissorSizeSlot) | bit(PolygonOffsetSlot);
  const auto takeFlags = [&cache, this](uint32_t taken)
  {
    cache.m_flags = (cache.m_flags & ~taken) | (m_flags & taken);
    cache.m_flagsHeld |= taken;
  };
  const auto takeSlots = [&cache, this](uint32_t taken)
  {
    for(auto remaining = taken; remaining != 0; remaining &= remaining - 1)
    {
      const auto index = std::countr_zero(remaining);
      cache.m_slots[index] = m_slots[index];
    }
    cache.m_slotsHeld |= taken;
  };
  // Everything just sent is recorded except the settings handled below, so the next apply skips
  // them.
  takeFlags(flags & ~OwnRuleFlags);
  takeSlots(slots & ~OwnRuleSlots);

  // The region is relative to the viewport: it is recorded only once a viewport is known, and a new
  // viewport re-sends it scaled to the new size.
  constexpr uint32_t RegionSlots = bit(ScissorXySlot) | bit(ScissorSizeSlot);
  // A changed region is recorded only with a viewport in the cache; without one it stays
  // unrecorded and still differs on the next apply.
  const bool regionChanged = (slots & RegionSlots) != 0 && cache.holds(ViewportSlot);
  if(regionChanged)
    takeSlots(RegionSlots);
  // Also reached when only the viewport changed, rescaling a recorded region to the new size.
  if((regionChanged || slotChanged(ViewportSlot)) && cache.holds(ScissorXySlot))
  {
    gsl_Assert(cache.holds(ViewportSlot));
    const auto viewport = glm::vec2{unpack<glm::ivec2>(cache.m_slots[ViewportSlot])};
    const auto xy = unpack<glm::vec2>(cache.m_slots[ScissorXySlot]);
    const auto size = unpack<glm::vec2>(cache.m_slots[ScissorSizeSlot]);
    // Origin rounds down, extent up: viewport 800x600 with xy (0, 0) and size (1, 1) gives x 400,
    // y 300, width 400, height 300, the upper-right quarter; xy (-1, -1) with size (2, 2) covers
    // all of it.
    glScissor(static_cast<GLint>(std::floor((xy.x + 1) * viewport.x * 0.5f)),
      static_cast<GLint>(std::floor((xy.y + 1) * viewport.y * 0.5f)),
      static_cast<GLsizei>(std::ceil(viewport.x * size.x * 0.5f)),
      static_cast<GLsizei>(std::ceil(viewport.y * size.y * 0.5f)));
  }

  sendCapability(ProgramPointSizeFlag, GL_PROGRAM_POINT_SIZE);

  // Fill flag and offset go together. An absent flag leaves GL alone unless an offset asks to be sent.
  if(flagChanged(PolygonOffsetFillFlag) || slotChanged(PolygonOffsetSlot))
  {
    // Holding an offset without the fill flag is a contract failure here.
    gsl_Assert(getPolygonOffsetFill().has_value());
    if(on(PolygonOffsetFillFlag))
    {
      gsl_Assert(holds(PolygonOffsetSlot));
      glEnable(GL_POLYGON_OFFSET_FILL);
      const auto offset = unpack<glm::vec2>(m_slots[PolygonOffsetSlot]);
      glPolygonOffset(offset.x, offset.y);
      // Recorded here rather than above, so an offset sent while fill is on is known only with the
      // flag that made it take effect.
      takeSlots(bit(PolygonOffsetSlot));
    }
    else
    {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
      cache.setPolygonOffset(0.0f, 0.0f);
    }
    takeFlags(bit(PolygonOffsetFillFlag));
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

// Built once on first call and returned by copy, so callers can change theirs freely.
RenderState RenderState::getDefaults()
{
  static const RenderState defaults = []
  {
    // Holds every flag and every slot but the viewport and the program, so a reset sends all other
    // settings.
    RenderState state;
    state.setCullFace(true);
    state.setDepthTest(true);
    state.setDepthWrite(true);
    state.setDepthClamp(false);
    state.setColorWrite(true);
    state.setDepthFunction(api::DepthFunction::Less);
    for(std::size_t i = 0; i < DrawBuffers; ++i)
    {
      state.setBlend(i, false);
      state.setBlendFactors(i, api::BlendingFactor::SrcAlpha, api::BlendingFactor::SrcAlpha,
        api::BlendingFactor::OneMinusSrcAlpha, api::BlendingFactor::OneMinusSrcAlpha);
    }
    state.setCullFaceSide(api::CullFaceMode::Back);
    // A level's faces are wound clockwise seen from the side they show, the side their computed normal
    // (C - A) x (B - A) points to: rooms from inside, models from outside.
    state.setFrontFace(api::FrontFaceDirection::Cw);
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
    // An empty cache makes every held wanted setting differ, so the apply below sends them all.
    state.cache = RenderState{};
    // Set before the nested apply, whose own getCurrentState call then returns at once instead of
    // starting this again.
    state.initialized = true;
    getWantedState().apply();
  }
  return state.cache;
}

void RenderState::resetWantedState()
{
  getWantedState() = getDefaults();
  // Passing true re-sends the whole new wanted state even when the cache was already started.
  getCurrentState(true);
}
} // namespace gl
