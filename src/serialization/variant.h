// std::variant: the held alternative exactly as it writes itself, with no
// index or discriminator. Loading tries the alternatives in their order and
// keeps the first that loads, so alternatives must reject each other's forms
// (different tags, scalar against map). Either direction fails with
// "No variant could be serialized"; the alternatives' own errors are dropped.
#pragma once

#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <cstddef>
#include <exception>
#include <variant>

namespace serialization
{
namespace detail
{
template <std::size_t I, typename... Ts, typename TContext>
void trySerialize(const std::variant<Ts...>& value, const Serializer<TContext>& ser)
{
  if constexpr(I < sizeof...(Ts))
  {
    if(value.index() != I)
    {
      trySerialize<I + 1>(value, ser);
      return;
    }
    try
    {
      serializeValue(std::get<I>(value), ser);
      return;
    }
    catch(const std::exception&)
    {
    }
  }
  BOOST_THROW_EXCEPTION(Exception{"No variant could be serialized"});
}

template <std::size_t I, typename... Ts, typename TContext>
void tryCreate(std::variant<Ts...>& value, const Deserializer<TContext>& ser)
{
  if constexpr(I < sizeof...(Ts))
  {
    try
    {
      value.template emplace<I>(createValue<std::variant_alternative_t<I, std::variant<Ts...>>>(ser));
      return;
    }
    catch(const std::exception&)
    {
    }
    tryCreate<I + 1>(value, ser);
  }
  else
  {
    BOOST_THROW_EXCEPTION(Exception{"No variant could be serialized"});
  }
}
} // namespace detail

template <typename... Ts, typename TContext>
void serialize(const std::variant<Ts...>& value, const Serializer<TContext>& ser)
{
  detail::trySerialize<0>(value, ser);
}

template <typename... Ts, typename TContext>
void deserialize(std::variant<Ts...>& value, const Deserializer<TContext>& ser)
{
  detail::tryCreate<0>(value, ser);
}
} // namespace serialization
