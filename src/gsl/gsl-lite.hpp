// Contract checks, not_null and narrowing, under the names of gsl-lite.
//
// Every failed check calls gsl_lite::fail_fast_assert_handler (defined once,
// in gsl/gslfailhandler.cpp), which logs the check and throws gsl_lite::fail_fast.
// A check that holds costs one predicted branch.
#pragma once

#include <boost/throw_exception.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <source_location>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace gsl_lite
{
// Never returns: logs the failed check at severity fatal and throws fail_fast.
[[noreturn]] void fail_fast_assert_handler(char const* expression, char const* message, char const* file, int line);

// A violated contract, catchable like any other std::exception.
class fail_fast : public std::logic_error
{
public:
  explicit fail_fast(char const* message)
      : std::logic_error{message}
  {
  }
};

// narrow() found that a value does not survive the conversion.
class narrowing_error : public std::exception
{
public:
  [[nodiscard]] char const* what() const noexcept override
  {
    return "narrowing_error";
  }
};

using std::span;
using index = std::ptrdiff_t;

// A cast that states that losing information is intended.
template<class T, class U>
[[nodiscard]] constexpr T narrow_cast(U&& u) noexcept
{
  return static_cast<T>(std::forward<U>(u));
}

// A cast that throws narrowing_error (with its throw site) when the value
// changes, including a change of sign between signed and unsigned types.
template<class T, class U>
[[nodiscard]] constexpr T narrow(U u)
{
  const T t = static_cast<T>(u);
  if(static_cast<U>(t) != u)
    BOOST_THROW_EXCEPTION(narrowing_error());
  if constexpr(std::is_arithmetic_v<T> && std::is_arithmetic_v<U>
               && std::is_signed_v<T> != std::is_signed_v<U>)
  {
    if((t < T{}) != (u < U{}))
      BOOST_THROW_EXCEPTION(narrowing_error());
  }
  return t;
}

namespace detail
{
template<class T>
constexpr bool isNull(const T& p)
{
  return p == nullptr;
}
} // namespace detail

// A pointer (raw or smart) that is checked once, at construction, not to be
// null; afterwards it can be dereferenced without further checks.
template<class T>
class not_null
{
public:
  using element_type = std::remove_reference_t<decltype(*std::declval<T>())>;

  // A null pointer fails as a precondition of the constructing code: the
  // failure record names the caller's file and line, not this header.
  template<class U, class = std::enable_if_t<std::is_constructible_v<T, U>>>
  constexpr not_null(U&& u, // NOLINT(google-explicit-constructor)
    const std::source_location& where = std::source_location::current())
      : m_ptr{std::forward<U>(u)}
  {
    if(detail::isNull(m_ptr))
      fail_fast_assert_handler(
        "ptr != nullptr", "gsl-lite: Precondition failure", where.file_name(), static_cast<int>(where.line()));
  }

  template<class U, class = std::enable_if_t<std::is_convertible_v<const U&, T>>>
  constexpr not_null(const not_null<U>& other) // NOLINT(google-explicit-constructor)
      : m_ptr{other.get()}
  {
  }

  not_null(std::nullptr_t) = delete;
  not_null& operator=(std::nullptr_t) = delete;

  constexpr not_null(const not_null&) = default;
  constexpr not_null& operator=(const not_null&) = default;

  [[nodiscard]] constexpr const T& get() const noexcept
  {
    return m_ptr;
  }

  constexpr operator const T&() const noexcept // NOLINT(google-explicit-constructor)
  {
    return m_ptr;
  }

  constexpr decltype(auto) operator->() const noexcept
  {
    return &*m_ptr;
  }

  constexpr decltype(auto) operator*() const noexcept
  {
    return *m_ptr;
  }

  template<class U>
  constexpr bool operator==(const not_null<U>& rhs) const noexcept
  {
    return m_ptr == rhs.get();
  }

  template<class U>
  constexpr bool operator==(const U& rhs) const noexcept
  {
    return m_ptr == rhs;
  }

  template<class U>
  constexpr bool operator<(const not_null<U>& rhs) const noexcept
  {
    return m_ptr < rhs.get();
  }

private:
  T m_ptr;
};

template<class T>
[[nodiscard]] constexpr auto make_not_null(T&& t)
{
  return not_null<std::remove_cv_t<std::remove_reference_t<T>>>{std::forward<T>(t)};
}

template<class T, class... Args>
[[nodiscard]] not_null<std::shared_ptr<T>> make_shared(Args&&... args)
{
  return not_null<std::shared_ptr<T>>{std::make_shared<T>(std::forward<Args>(args)...)};
}

template<class T, class... Args>
[[nodiscard]] not_null<std::unique_ptr<T>> make_unique(Args&&... args)
{
  return not_null<std::unique_ptr<T>>{std::make_unique<T>(std::forward<Args>(args)...)};
}

template<class T>
std::ostream& operator<<(std::ostream& os, const not_null<T>& p)
{
  return os << p.get();
}
} // namespace gsl_lite

namespace std
{
template<class T>
struct hash<gsl_lite::not_null<T>>
{
  size_t operator()(const gsl_lite::not_null<T>& p) const noexcept
  {
    return hash<T>{}(p.get());
  }
};
} // namespace std

#define gsl_DETAIL_CHECK(kind, x)                                                                               \
  (__builtin_expect(static_cast<bool>(x), 1)                                                                    \
     ? static_cast<void>(0)                                                                                     \
     : ::gsl_lite::fail_fast_assert_handler(#x, "gsl-lite: " kind, __FILE__, __LINE__))

// Preconditions at a function's start, postconditions before it returns,
// assertions anywhere in between.
#define gsl_Expects(x) gsl_DETAIL_CHECK("Precondition failure", x)
#define gsl_Ensures(x) gsl_DETAIL_CHECK("Postcondition failure", x)
#define gsl_Assert(x) gsl_DETAIL_CHECK("Assertion failure", x)
#define gsl_FailFast() ::gsl_lite::fail_fast_assert_handler("false", "gsl-lite: Fail fast", __FILE__, __LINE__)
