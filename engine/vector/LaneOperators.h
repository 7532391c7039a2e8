#pragma once

#include <type_traits>

/** For the small lane-wise functions that code compiled for AVX also calls (see Float8.h): forced
    inline, so that they never exist as a separate copy with wide vectors in its signature. */
#define ZENVAR_FORCE_INLINE inline __attribute__ ((always_inline))

namespace zenvar
{

/** Marks the lane types (Float4, and on x86-64 Float8 and Float16) for the operators below; each
    type's header says so right after the type. */
template <typename Type>
struct IsLaneType : std::false_type
{
};

template <typename Type>
using IfLaneType = std::enable_if_t<IsLaneType<Type>::value, int>;

/* The arithmetic of every lane type, written once: lane-wise IEEE single precision, and each
   operator its own function, so that no compiler can fuse a multiply into a following add and a
   lane holds exactly the bits that scalar code with the same order of operations gives. */

template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE Type operator+ (Type a, Type b) noexcept { return { a.lanes + b.lanes }; }

template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE Type operator- (Type a, Type b) noexcept { return { a.lanes - b.lanes }; }

template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE Type operator* (Type a, Type b) noexcept { return { a.lanes * b.lanes }; }

template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE Type operator/ (Type a, Type b) noexcept { return { a.lanes / b.lanes }; }

/** Lane-wise comparisons, giving all ones where true. NaN compares false. */
template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE typename Type::Mask operator<(Type a, Type b) noexcept { return a.lanes < b.lanes; }

template <typename Type, IfLaneType<Type> = 0>
ZENVAR_FORCE_INLINE typename Type::Mask operator> (Type a, Type b) noexcept { return a.lanes > b.lanes; }

} // namespace zenvar
