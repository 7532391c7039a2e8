#pragma once

#include <type_traits>

namespace zenvar
{

/** True when `a` and `b` are the same number, compared exactly as == does (a NaN equals nothing).
    For the places where exactness is the point, such as a value that is passed on or stored
    unchanged and must be recognised as unchanged, however close another one is. The compilers'
    float-equality warning stays on everywhere else, so any other exact comparison still shows. */
template <typename FloatType>
constexpr bool exactlyEqual (FloatType a, FloatType b) noexcept
{
    static_assert (std::is_floating_point_v<FloatType>, "meant for floating-point numbers");

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return a == b;
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
}

} // namespace zenvar
