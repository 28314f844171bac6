// The activation state that floor-data triggers, game objects, flip maps and soundtracks share.
#pragma once

#include "core/units.h"
#include "serialization/bitset.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::floordata
{
// Five activation bits with their flags; default-constructed all zero. A trigger request is an activation state too.
struct ActivationState
{
  static constexpr std::size_t ActivationBits = 5;
  using ActivationSet = std::bitset<ActivationBits>;

  // Locked for good once a one-shot trigger completed the activation set.
  bool oneshot = false;
  bool inverted = false;
  bool locked = false;
  ActivationSet activationSet{};
  // ticks; not saved
  core::Frame timeout{0};

  // A trigger's request from its setup word: timeout in bits 0..7 (seconds, except that 1 stays 1 tick), one-shot in
  // bit 8, the activation set in bits 9..13, inverted in bit 14, locked in bit 15.
  [[nodiscard]] static ActivationState fromSetupWord(uint16_t word) noexcept
  {
    ActivationState state;
    const auto seconds = static_cast<int32_t>(word & 0xFFu);
    state.timeout = core::Frame{seconds == 1 ? 1 : seconds * 30};
    state.oneshot = (word & 0x100u) != 0;
    state.activationSet = ActivationSet{(word >> 9u) & 0x1Fu};
    state.inverted = (word & 0x4000u) != 0;
    state.locked = (word & 0x8000u) != 0;
    return state;
  }

  // The five bits written highest first, as the logs show them.
  [[nodiscard]] std::string activationSetText() const
  {
    return activationSet.to_string();
  }

  [[nodiscard]] bool isFullyActivated() const noexcept
  {
    return activationSet.all();
  }

  [[nodiscard]] friend bool operator==(const ActivationState&, const ActivationState&) noexcept = default;

  // serialization
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("oneshot", oneshot, "inverted", inverted, "locked", locked, "activationSet", activationSet);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("oneshot", oneshot, "inverted", inverted, "locked", locked, "activationSet", activationSet);
  }
};
} // namespace engine::floordata
