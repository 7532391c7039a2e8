#pragma once

#include "engine/vector/Float8.h"

/* Sixteen single-precision lanes, for x86-64 processors with AVX-512, used only by the crossover
   designs of a ramp (DesignBatch): each design is a long chain of dependent operations with six
   divisions, so the processor overlaps only a few at a time, and sixteen lanes per instruction
   let twice as many designs overlap. Like Float8, it lives only in forced-inline code inside
   functions marked ZENVAR_AVX512_FUNCTION, which the engine calls only after checking at run
   time that the processor and the operating system support AVX-512 (getDesignLanes()). */

#if ZENVAR_HAS_AVX_LANES

#define ZENVAR_AVX512_FUNCTION __attribute__ ((target ("avx512f")))

namespace zenvar
{

/** Sixteen lanes: lane-wise IEEE single precision, with Float4's interface where the design
    arithmetic needs it. */
struct Float16
{
    using Lanes = float __attribute__ ((vector_size (64)));
    using Mask = std::int32_t __attribute__ ((vector_size (64)));

    Lanes lanes;

    static ZENVAR_FORCE_INLINE Float16 broadcast (float value) noexcept { return { Lanes {} + value }; }

    ZENVAR_FORCE_INLINE Mask toBits() const noexcept { return (Mask) lanes; }
    static ZENVAR_FORCE_INLINE Float16 fromBits (Mask bits) noexcept { return { (Lanes) bits }; }

    static ZENVAR_FORCE_INLINE Float16 select (Mask mask, Float16 whereTrue, Float16 whereFalse) noexcept
    {
        return fromBits ((mask & whereTrue.toBits()) | (~mask & whereFalse.toBits()));
    }
};

template <>
struct IsLaneType<Float16> : std::true_type
{
};

} // namespace zenvar

#endif
