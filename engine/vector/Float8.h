#pragma once

#include "engine/vector/Float4.h"

/* Eight single-precision lanes, for x86-64 processors with AVX.

   The plug-in is compiled for the baseline instruction set. Float8 is used only by code forced
   inline into functions marked ZENVAR_AVX_FUNCTION (or ZENVAR_AVX2_FUNCTION), which become AVX
   (AVX2) instructions there, and the engine calls those only after checking at run time that
   the processor has them (getWidestLaneWidth(), getDesignLanes()). No translation unit is compiled for AVX as a whole, so no
   shared inline function can end up with AVX instructions where they are not allowed. Elsewhere
   (ARM, other compilers) ZENVAR_HAS_AVX_LANES is 0 and Float8 does not exist. */

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define ZENVAR_HAS_AVX_LANES 1
#define ZENVAR_AVX_FUNCTION __attribute__ ((target ("avx")))
// AVX2 adds eight-lane integer arithmetic (and nothing that fuses a multiply into an add).
#define ZENVAR_AVX2_FUNCTION __attribute__ ((target ("avx2")))
#else
#define ZENVAR_HAS_AVX_LANES 0
#endif

#if ZENVAR_HAS_AVX_LANES

namespace zenvar
{

/** Two Float4 side by side: lanes 0-3 are the first quad, lanes 4-7 the second. Lane-wise IEEE
    single precision, with Float4's interface where the design arithmetic needs it. */
struct Float8
{
    using Lanes = float __attribute__ ((vector_size (32)));
    using Mask = std::int32_t __attribute__ ((vector_size (32)));

    Lanes lanes;

    static ZENVAR_FORCE_INLINE Float8 broadcast (float value) noexcept
    {
        return { Lanes { value, value, value, value, value, value, value, value } };
    }

    ZENVAR_FORCE_INLINE Mask toBits() const noexcept { return (Mask) lanes; }
    static ZENVAR_FORCE_INLINE Float8 fromBits (Mask bits) noexcept { return { (Lanes) bits }; }

    static ZENVAR_FORCE_INLINE Float8 select (Mask mask, Float8 whereTrue, Float8 whereFalse) noexcept
    {
        return fromBits ((mask & whereTrue.toBits()) | (~mask & whereFalse.toBits()));
    }

    static ZENVAR_FORCE_INLINE Float8 fromQuads (Float4 first, Float4 second) noexcept
    {
        return { __builtin_shufflevector (first.lanes, second.lanes, 0, 1, 2, 3, 4, 5, 6, 7) };
    }

    ZENVAR_FORCE_INLINE Float4 getFirstQuad() const noexcept { return { __builtin_shufflevector (lanes, lanes, 0, 1, 2, 3) }; }
    ZENVAR_FORCE_INLINE Float4 getSecondQuad() const noexcept { return { __builtin_shufflevector (lanes, lanes, 4, 5, 6, 7) }; }
};

template <>
struct IsLaneType<Float8> : std::true_type
{
};

} // namespace zenvar

#endif
