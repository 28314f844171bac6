// std::variant: the held alternative exactly as it writes itself, with no
// index or discriminator. Loading tries the alternatives in their order and
// keeps the first that loads, so alternatives must reject each other's forms
// (different tags, scalar against map). Saving fails with "No variant could
// be serialized".
//
// When no alternative loads, the error is the document's real one: the first
// failure of an alternative that is not a WrongForm of the variant's own node
// (a tag that matched but a bad value, or an error inside a map), as thrown,
// with its key path. When every alternative refused the node's form, it is
// serialization::Exception "No variant could be serialized". A failed
// contract is never taken for a refusal: it passes on at once.
#pragma once

#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <cstddef>
#include <exception>
#include <gsl/gsl-lite.hpp>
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
    catch(const gsl_lite::fail_fast&)
    {
      throw;
    }
    catch(const std::exception&)
    {
    }
  }
  BOOST_THROW_EXCEPTION(Exception{"No variant could be serialized"});
}

template <std::size_t I, typename... Ts, typename TContext>
void tryCreate(std::variant<Ts...>& value, const Deserializer<TContext>& ser, std::exception_ptr& realError)
{
  if constexpr(I < sizeof...(Ts))
  {
    try
    {
      value.template emplace<I>(createValue<std::variant_alternative_t<I, std::variant<Ts...>>>(ser));
      return;
    }
    catch(const gsl_lite::fail_fast&)
    {
      throw;
    }
    catch(const WrongForm& e)
    {
      if(!e.keyPath().empty() && realError == nullptr)
        realError = std::current_exception();
    }
    catch(const std::exception&)
    {
      if(realError == nullptr)
        realError = std::current_exception();
    }
    tryCreate<I + 1>(value, ser, realError);
  }
  else
  {
    if(realError != nullptr)
      std::rethrow_exception(realError);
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
  std::exception_ptr realError;
  detail::tryCreate<0>(value, ser, realError);
}
} // namespace serialization
