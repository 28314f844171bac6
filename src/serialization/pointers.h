// The shared pointer inside a plain or not-null shared pointer.
#pragma once

#include <gsl/gsl-lite.hpp>
#include <memory>

namespace serialization::detail
{
template <typename T> [[nodiscard]] const std::shared_ptr<T>& asShared(const std::shared_ptr<T>& ptr) noexcept
{
  return ptr;
}

template <typename T> [[nodiscard]] const T& asShared(const gsl_lite::not_null<T>& ptr) noexcept
{
  return ptr.get();
}
} // namespace serialization::detail
