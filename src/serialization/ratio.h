// std::ratio and std::chrono::duration.
//
// A ratio (tag "ratio") is a map {n, d}; loading accepts only the ratio of the
// type, so a file written with another period is rejected (serialization::Exception), not converted.
// A duration (tag "duration") is a map {count, period}: milliseconds are
// written as their count with the period n 1, d 1000.
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <chrono>
#include <cstdint>
#include <boost/throw_exception.hpp>
#include <ratio>
#include <string>

namespace serialization
{
template <std::intmax_t N, std::intmax_t D, typename TContext>
void serialize(const std::ratio<N, D>& /*value*/, const Serializer<TContext>& ser)
{
  ser.tag("ratio");
  serialize(N, ser["n"]);
  serialize(D, ser["d"]);
}

// Missing members throw "Node n not defined" / "Node d not defined".
template <std::intmax_t N, std::intmax_t D, typename TContext>
void deserialize(std::ratio<N, D>& /*value*/, const Deserializer<TContext>& ser)
{
  static_assert(N > 0 && D > 0);
  ser.tag("ratio");
  std::uint64_t rawN = 0;
  std::uint64_t rawD = 0;
  deserialize(rawN, ser["n"]);
  deserialize(rawD, ser["d"]);
  // values beyond intmax_t turn negative and fail the check
  const auto n = static_cast<std::intmax_t>(rawN);
  const auto d = static_cast<std::intmax_t>(rawD);
  if(n != N || d != D)
    BOOST_THROW_EXCEPTION(Exception{"expected the ratio " + std::to_string(N) + "/" + std::to_string(D) + ", but got "
                                    + std::to_string(rawN) + "/" + std::to_string(rawD)});
}

template <typename Rep, typename Period, typename TContext>
void serialize(const std::chrono::duration<Rep, Period>& value, const Serializer<TContext>& ser)
{
  ser.tag("duration");
  ser("count", value.count(), "period", typename Period::type{});
}

template <typename Rep, typename Period, typename TContext>
void deserialize(std::chrono::duration<Rep, Period>& value, const Deserializer<TContext>& ser)
{
  ser.tag("duration");
  Rep count{};
  typename Period::type period{};
  ser("count", count, "period", period);
  value = std::chrono::duration<Rep, Period>{count};
}
} // namespace serialization
