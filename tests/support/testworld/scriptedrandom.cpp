/*
 * Replaces util's rand15 source for as long as a ScriptedRandom or ConstantRandom lives. The
 * script's queue and draw count sit behind a function-static pointer that draw reads, and the
 * source installed before is kept and put back on destruction. rawDrawFor briefly installs a
 * probing source of its own.
 */
#include "scriptedrandom.h"

#include "util/helpers.h"

#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport::testworld
{
namespace
{
struct Script
{
  std::deque<int> values;
  std::size_t draws = 0;
  bool fallBack = false;
  util::Rand15Source replaced = nullptr;
};

std::unique_ptr<Script>& active()
{
  static std::unique_ptr<Script> script;
  return script;
}

int draw() noexcept
{
  // draw is installed only while a script exists, so active() is not null here.
  auto& script = *active();
  // Every draw counts, including fallback draws and failing ones.
  ++script.draws;
  if(!script.values.empty())
  {
    const auto value = script.values.front();
    script.values.pop_front();
    return value;
  }
  if(script.fallBack)
    return std::rand() % 32768;
  // This is a nonfatal gtest failure, so the test carries on with 0.
  ADD_FAILURE() << "random draw " << script.draws << " with nothing queued";
  return 0;
}

void push(int raw)
{
  if(raw < 0 || raw > 32767)
    throw std::invalid_argument{"a rand15 draw is 0..32767, not " + std::to_string(raw)};
  active()->values.push_back(raw);
}

// The raw draw rawDrawFor evaluates the production forms with.
int probe = 0;

// The value of the living ConstantRandom.
int constant = 0;
} // namespace

ScriptedRandom::ScriptedRandom(bool fallBack)
{
  if(active() != nullptr)
    throw std::logic_error{"only one ScriptedRandom at a time"};
  active() = std::make_unique<Script>();
  active()->fallBack = fallBack;
  // The previous source is kept so the destructor can put it back.
  active()->replaced = util::setRand15Source(&draw);
}

ScriptedRandom::~ScriptedRandom()
{
  // The source is restored before the script is freed, so draw never runs without a script.
  util::setRand15Source(active()->replaced);
  active().reset();
}

ScriptedRandom& ScriptedRandom::queue(std::initializer_list<int> values)
{
  for(const auto v : values)
    push(v);
  return *this;
}

ScriptedRandom& ScriptedRandom::queueSigned(std::initializer_list<int> values)
{
  for(const auto v : values)
  {
    if(v < -16384 || v > 16383)
      throw std::invalid_argument{"a rand15s draw is -16384..16383, not " + std::to_string(v)};
    // Shifts the value onto the raw range: -16384 becomes 0 and 100 becomes 16484, which rand15s
    // turns back into the signed value.
    push(v + 16384);
  }
  return *this;
}

int ScriptedRandom::rawDrawFor(const std::function<bool()>& gives)
{
  // While probing, rand15 returns probe instead of calling draw, so the queue and the draw count
  // stay untouched.
  const auto previous = util::setRand15Source([]() noexcept { return probe; });
  // The search runs upwards from 0, so the first raw value found is the smallest.
  for(probe = 0; probe <= 32767; ++probe)
  {
    if(gives())
    {
      util::setRand15Source(previous);
      return probe;
    }
  }
  util::setRand15Source(previous);
  throw std::invalid_argument{"no draw gives the result"};
}

std::size_t ScriptedRandom::remaining() const noexcept
{
  return active()->values.size();
}

std::size_t ScriptedRandom::drawCount() const noexcept
{
  return active()->draws;
}

ConstantRandom::ConstantRandom(int value)
{
  // The value is checked before the source is swapped, so a throw leaves the current source in
  // place.
  if(value < 0 || value > 32767)
    throw std::invalid_argument{"a rand15 draw is 0..32767, not " + std::to_string(value)};
  constant = value;
  m_replaced = util::setRand15Source([]() noexcept { return constant; });
}

ConstantRandom::~ConstantRandom()
{
  util::setRand15Source(m_replaced);
}
} // namespace testsupport::testworld
