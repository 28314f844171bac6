// Numbers tagged at compile time with a unit: qs::quantity<Unit, T>.
//
// A quantity is exactly its number at run time; the unit lives only in the
// type, so a length never mixes with an angle or a plain int by accident.
// Integer quantities compute in two's complement of their width: +, -, * and
// unary minus wrap (defined behaviour, unlike plain signed overflow) and
// division truncates toward zero.
//
// A unit tag is an empty type with `static std::string suffix()`; the suffix
// is printed after the number ("1024u") and names the unit in saved files.
#pragma once

#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>

namespace qs
{
namespace detail
{
// Two's-complement arithmetic for integers, plain arithmetic for floats.
template <typename T>
using WrapType = std::conditional_t<std::is_integral_v<T>, std::common_type_t<unsigned, std::make_unsigned_t<T>>, T>;

template <typename T> [[nodiscard]] constexpr T add(T a, T b) noexcept
{
  if constexpr(std::is_integral_v<T>)
    return static_cast<T>(static_cast<WrapType<T>>(a) + static_cast<WrapType<T>>(b));
  else
    return a + b;
}

template <typename T> [[nodiscard]] constexpr T sub(T a, T b) noexcept
{
  if constexpr(std::is_integral_v<T>)
    return static_cast<T>(static_cast<WrapType<T>>(a) - static_cast<WrapType<T>>(b));
  else
    return a - b;
}

template <typename T> [[nodiscard]] constexpr T mul(T a, T b) noexcept
{
  if constexpr(std::is_integral_v<T>)
    return static_cast<T>(static_cast<WrapType<T>>(a) * static_cast<WrapType<T>>(b));
  else
    return a * b;
}

template <typename T> [[nodiscard]] constexpr T neg(T a) noexcept
{
  return sub(T{0}, a);
}

// Truncating division; the one overflowing case (min / -1) wraps to min.
template <typename T> [[nodiscard]] constexpr T div(T a, T b)
{
  if constexpr(std::is_integral_v<T>)
  {
    gsl_Expects(b != 0);
    if constexpr(std::is_signed_v<T>)
    {
      if(b == -1)
        return neg(a);
    }
    return static_cast<T>(a / b);
  }
  else
  {
    return a / b;
  }
}

// Truncating remainder (sign of the dividend); min % -1 is 0.
template <typename T> [[nodiscard]] constexpr T mod(T a, T b)
{
  static_assert(std::is_integral_v<T>, "remainder is defined for integer quantities only");
  gsl_Expects(b != 0);
  if constexpr(std::is_signed_v<T>)
  {
    if(b == -1)
      return 0;
  }
  return static_cast<T>(a % b);
}

template <typename... Units> [[nodiscard]] std::string joinSuffixes(std::tuple<Units...>*)
{
  return (std::string{} + ... + Units::suffix());
}
} // namespace detail

// A plain number that may scale a quantity over T: any integer, and floats
// only for float quantities (a float never truncates silently into an int).
template <typename S, typename T>
concept ScalarFor =
  std::is_arithmetic_v<S> && !std::is_same_v<S, bool> && (std::is_floating_point_v<T> || std::is_integral_v<S>);

// A unit made of numerator units over denominator units, each given as a
// std::tuple of unit tags; its suffix is "(" + numerators + ")/(" + denominators + ")".
template <typename Numerators, typename Denominators> struct fraction_unit
{
  [[nodiscard]] static std::string suffix()
  {
    return "(" + detail::joinSuffixes(static_cast<Numerators*>(nullptr)) + ")/(" +
           detail::joinSuffixes(static_cast<Denominators*>(nullptr)) + ")";
  }
};

template <typename Unit, typename T> class quantity
{
  static_assert(std::is_arithmetic_v<T>);

public:
  using unit = Unit;
  using type = T;

  constexpr quantity() noexcept = default;
  explicit constexpr quantity(T value) noexcept : m_value{value}
  {
  }

  // The raw number, or the raw number converted to U (for float: exact up to
  // 2^24 in magnitude, rounded to nearest beyond).
  template <typename U = T> [[nodiscard]] constexpr U get() const noexcept
  {
    return static_cast<U>(m_value);
  }

  // The same unit over another number type (float to integer truncates).
  template <typename U> [[nodiscard]] constexpr quantity<Unit, U> cast() const noexcept
  {
    return quantity<Unit, U>{static_cast<U>(m_value)};
  }

  [[nodiscard]] static std::string suffix()
  {
    return Unit::suffix();
  }

  constexpr quantity& operator+=(quantity rhs) noexcept
  {
    m_value = detail::add(m_value, rhs.m_value);
    return *this;
  }

  constexpr quantity& operator-=(quantity rhs) noexcept
  {
    m_value = detail::sub(m_value, rhs.m_value);
    return *this;
  }

  template <ScalarFor<T> S> constexpr quantity& operator*=(S rhs) noexcept
  {
    m_value = detail::mul(m_value, static_cast<T>(rhs));
    return *this;
  }

  template <ScalarFor<T> S> constexpr quantity& operator/=(S rhs)
  {
    m_value = detail::div(m_value, static_cast<T>(rhs));
    return *this;
  }

  template <ScalarFor<T> S> constexpr quantity& operator%=(S rhs)
  {
    m_value = detail::mod(m_value, static_cast<T>(rhs));
    return *this;
  }

  [[nodiscard]] constexpr quantity operator-() const noexcept
  {
    return quantity{detail::neg(m_value)};
  }

  [[nodiscard]] constexpr quantity operator+() const noexcept
  {
    return *this;
  }

  [[nodiscard]] friend constexpr quantity operator+(quantity a, quantity b) noexcept
  {
    return a += b;
  }

  [[nodiscard]] friend constexpr quantity operator-(quantity a, quantity b) noexcept
  {
    return a -= b;
  }

  template <ScalarFor<T> S> [[nodiscard]] friend constexpr quantity operator*(quantity a, S b) noexcept
  {
    return a *= b;
  }

  template <ScalarFor<T> S> [[nodiscard]] friend constexpr quantity operator*(S a, quantity b) noexcept
  {
    return b *= a;
  }

  template <ScalarFor<T> S> [[nodiscard]] friend constexpr quantity operator/(quantity a, S b)
  {
    return a /= b;
  }

  template <ScalarFor<T> S> [[nodiscard]] friend constexpr quantity operator%(quantity a, S b)
  {
    return a %= b;
  }

  [[nodiscard]] friend constexpr quantity operator%(quantity a, quantity b)
  {
    return a %= b.m_value;
  }

  // The ratio of two quantities of one unit is a plain number.
  [[nodiscard]] friend constexpr T operator/(quantity a, quantity b)
  {
    return detail::div(a.m_value, b.m_value);
  }

  [[nodiscard]] friend constexpr bool operator==(const quantity&, const quantity&) noexcept = default;
  [[nodiscard]] friend constexpr auto operator<=>(const quantity&, const quantity&) noexcept = default;

  friend std::ostream& operator<<(std::ostream& os, quantity q)
  {
    if constexpr(sizeof(T) == 1)
      return os << static_cast<int>(q.m_value) << Unit::suffix();
    else
      return os << q.m_value << Unit::suffix();
  }

private:
  T m_value{};
};

template <typename N, typename D> using per = fraction_unit<std::tuple<N>, std::tuple<D>>;

// Units combine only where the types say so: (N/D) * D = N, N / D = N/D,
// N / (N/D) = D.
template <typename N, typename D, typename T>
[[nodiscard]] constexpr quantity<N, T> operator*(quantity<per<N, D>, T> a, quantity<D, T> b) noexcept
{
  return quantity<N, T>{detail::mul(a.get(), b.get())};
}

template <typename N, typename D, typename T>
[[nodiscard]] constexpr quantity<N, T> operator*(quantity<D, T> a, quantity<per<N, D>, T> b) noexcept
{
  return b * a;
}

template <typename N, typename D, typename T>
requires(!std::is_same_v<N, D>) [[nodiscard]] constexpr quantity<per<N, D>, T> operator/(
  quantity<N, T> a, quantity<D, T> b)
{
  return quantity<per<N, D>, T>{detail::div(a.get(), b.get())};
}

template <typename N, typename D, typename T>
[[nodiscard]] constexpr quantity<D, T> operator/(quantity<N, T> a, quantity<per<N, D>, T> b)
{
  return quantity<D, T>{detail::div(a.get(), b.get())};
}

// |q|; for integers the most negative value yields the largest one.
template <typename Unit, typename T> [[nodiscard]] constexpr quantity<Unit, T> abs(quantity<Unit, T> q) noexcept
{
  if constexpr(std::is_integral_v<T>)
  {
    if(q.get() == std::numeric_limits<T>::lowest())
      return quantity<Unit, T>{std::numeric_limits<T>::max()};
    return quantity<Unit, T>{q.get() < 0 ? static_cast<T>(-q.get()) : q.get()};
  }
  else
  {
    return quantity<Unit, T>{std::abs(q.get())};
  }
}

// The square root in double precision, truncated toward zero for integers.
template <typename Unit, typename T> [[nodiscard]] quantity<Unit, T> sqrt(quantity<Unit, T> q)
{
  if constexpr(std::is_integral_v<T>)
  {
    gsl_Expects(q.get() >= 0);
    return quantity<Unit, T>{static_cast<T>(std::sqrt(static_cast<double>(q.get())))};
  }
  else
  {
    return quantity<Unit, T>{std::sqrt(q.get())};
  }
}

template <typename Unit, typename T>
[[nodiscard]] constexpr quantity<Unit, T> min(quantity<Unit, T> a, quantity<Unit, T> b) noexcept
{
  return b < a ? b : a;
}

template <typename Unit, typename T>
[[nodiscard]] constexpr quantity<Unit, T> max(quantity<Unit, T> a, quantity<Unit, T> b) noexcept
{
  return a < b ? b : a;
}
} // namespace qs

template <typename Unit, typename T> class std::numeric_limits<qs::quantity<Unit, T>>
{
public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = std::numeric_limits<T>::is_signed;
  static constexpr bool is_integer = std::numeric_limits<T>::is_integer;

  [[nodiscard]] static constexpr qs::quantity<Unit, T> min() noexcept
  {
    return qs::quantity<Unit, T>{std::numeric_limits<T>::min()};
  }
  [[nodiscard]] static constexpr qs::quantity<Unit, T> lowest() noexcept
  {
    return qs::quantity<Unit, T>{std::numeric_limits<T>::lowest()};
  }
  [[nodiscard]] static constexpr qs::quantity<Unit, T> max() noexcept
  {
    return qs::quantity<Unit, T>{std::numeric_limits<T>::max()};
  }
};
