// Random draws scripted by a test: while a ScriptedRandom lives, util::rand15
// (and every form built on it) returns the queued values in order, so rules
// that depend on the order and value of draws are testable.
#pragma once

#include "util/helpers.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace testsupport::testworld
{
// One at a time, on the main thread. A draw with nothing queued is a test
// failure (reported where it happens) and yields 0; with fallBack set it
// comes from the C library instead, so a test may script only the first
// draws of a longer run.
class ScriptedRandom final
{
public:
  explicit ScriptedRandom(bool fallBack = false);
  ~ScriptedRandom();
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  // The next values of rand15(): each 0..32767.
  ScriptedRandom& queue(std::initializer_list<int> values);
  // The next values of rand15s(): each -16384..16383.
  ScriptedRandom& queueSigned(std::initializer_list<int> values);
  // A draw that makes util::rand15(bound), or util::rand15s(bound), return
  // result (integers, floats, lengths, angles): the smallest raw value that
  // does, found by the production forms themselves. Throws
  // std::invalid_argument when no draw gives the result.
  template <typename T> ScriptedRandom& queueBounded(T bound, T result)
  {
    return queue({rawDrawFor([bound, result] { return util::rand15(bound) == result; })});
  }
  template <typename T> ScriptedRandom& queueBoundedSigned(T bound, T result)
  {
    return queue({rawDrawFor([bound, result] { return util::rand15s(bound) == result; })});
  }

  // queued draws not taken yet
  [[nodiscard]] std::size_t remaining() const noexcept;
  // draws taken since construction, scripted or not
  [[nodiscard]] std::size_t drawCount() const noexcept;

private:
  // The smallest raw draw for which gives() holds while rand15() returns it.
  [[nodiscard]] static int rawDrawFor(const std::function<bool()>& gives);
};

// While one lives, every draw of rand15() gives the same raw value (0..32767): for runs where the order of the
// draws does not matter, only that none falls below a chance (or that shots fly without spread). Not together
// with a ScriptedRandom.
class ConstantRandom final
{
public:
  explicit ConstantRandom(int value);
  ~ConstantRandom();
  ConstantRandom(const ConstantRandom&) = delete;
  ConstantRandom& operator=(const ConstantRandom&) = delete;

private:
  util::Rand15Source m_replaced = nullptr;
};
} // namespace testsupport::testworld
