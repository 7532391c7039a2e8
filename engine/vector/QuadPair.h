#pragma once

#include "engine/vector/Float8.h"

#include <cstring>

namespace zenvar
{

/** [first stereo pair of a | first stereo pair of b], and the same of the second pairs: moves of
    whole pairs of lanes, so no lane's value changes. */
ZENVAR_FORCE_INLINE Float4 firstPairs (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, 0, 1, 4, 5) }; }
ZENVAR_FORCE_INLINE Float4 secondPairs (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, 2, 3, 6, 7) }; }

/** [first stereo pair of a | second stereo pair of b]. */
ZENVAR_FORCE_INLINE Float4 pairsFrom (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, 0, 1, 6, 7) }; }

/** Lane `lane` of a in all four lanes. */
template <int lane>
ZENVAR_FORCE_INLINE Float4 broadcastLane (Float4 a) noexcept { return { __builtin_shufflevector (a.lanes, a.lanes, lane, lane, lane, lane) }; }

/** Lane `lane` of a in the first stereo pair, lane `lane` of b in the second. */
template <int lane>
ZENVAR_FORCE_INLINE Float4 pairsOfLane (Float4 a, Float4 b) noexcept { return { __builtin_shufflevector (a.lanes, b.lanes, lane, lane, 4 + lane, 4 + lane) }; }

//==============================================================================
/** Two neighbouring quads (four lanes each) taken as one: the unit the band tree computes on.

    QuadPair<Float8> is one eight-lane vector, for code compiled for AVX (see Float8.h);
    QuadPair<Float4> is two four-lane vectors, for every other processor. Arithmetic is lane-wise,
    and the rest only moves whole quads or stereo pairs around, so both give the same bits.
*/
template <typename Lanes>
struct QuadPair;

template <>
struct QuadPair<Float4>
{
    Float4 first, second;

    static ZENVAR_FORCE_INLINE QuadPair broadcast (float value) noexcept { return { Float4::broadcast (value), Float4::broadcast (value) }; }

    /** `a` in the first stereo pair of both quads, `b` in the second. */
    static ZENVAR_FORCE_INLINE QuadPair pairs (float a, float b) noexcept
    {
        const auto quad = pairsOf (a, b);
        return { quad, quad };
    }

    /** `a` in all lanes of the first quad, `b` in all of the second. */
    static ZENVAR_FORCE_INLINE QuadPair halves (float a, float b) noexcept { return { Float4::broadcast (a), Float4::broadcast (b) }; }

    /** pairs (firstA, firstB) in the first quad, pairs (secondA, secondB) in the second. */
    static ZENVAR_FORCE_INLINE QuadPair pairsInHalves (float firstA, float firstB, float secondA, float secondB) noexcept
    {
        return { pairsOf (firstA, firstB), pairsOf (secondA, secondB) };
    }

    static ZENVAR_FORCE_INLINE QuadPair join (Float4 firstQuad, Float4 secondQuad) noexcept { return { firstQuad, secondQuad }; }
    static ZENVAR_FORCE_INLINE QuadPair load (const Float4* quads) noexcept { return { quads[0], quads[1] }; }

    /** Lane `lane` of a in all lanes of the first quad, lane `lane` of b in all of the second. */
    template <int lane>
    static ZENVAR_FORCE_INLINE QuadPair broadcastLanes (Float4 a, Float4 b) noexcept { return { broadcastLane<lane> (a), broadcastLane<lane> (b) }; }

    /** pairsOfLane (aLow, aHigh) in the first quad, pairsOfLane (bLow, bHigh) in the second. */
    template <int lane>
    static ZENVAR_FORCE_INLINE QuadPair pairsOfLanes (Float4 aLow, Float4 aHigh, Float4 bLow, Float4 bHigh) noexcept
    {
        return { pairsOfLane<lane> (aLow, aHigh), pairsOfLane<lane> (bLow, bHigh) };
    }

    ZENVAR_FORCE_INLINE void store (Float4* quads) const noexcept
    {
        quads[0] = first;
        quads[1] = second;
    }

    ZENVAR_FORCE_INLINE Float4 getFirst() const noexcept { return first; }
    ZENVAR_FORCE_INLINE Float4 getSecond() const noexcept { return second; }

    /** Per quad: [first stereo pair of a | first of b], and the same of the second pairs. */
    static ZENVAR_FORCE_INLINE QuadPair firstPairsOf (QuadPair a, QuadPair b) noexcept { return { firstPairs (a.first, b.first), firstPairs (a.second, b.second) }; }
    static ZENVAR_FORCE_INLINE QuadPair secondPairsOf (QuadPair a, QuadPair b) noexcept { return { secondPairs (a.first, b.first), secondPairs (a.second, b.second) }; }

private:
    // Blending two broadcasts, rather than building the quad value by value.
    static ZENVAR_FORCE_INLINE Float4 pairsOf (float a, float b) noexcept
    {
        return { __builtin_shufflevector (Float4::broadcast (a).lanes, Float4::broadcast (b).lanes, 0, 1, 6, 7) };
    }
};

ZENVAR_FORCE_INLINE QuadPair<Float4> operator+ (QuadPair<Float4> a, QuadPair<Float4> b) noexcept { return { a.first + b.first, a.second + b.second }; }
ZENVAR_FORCE_INLINE QuadPair<Float4> operator- (QuadPair<Float4> a, QuadPair<Float4> b) noexcept { return { a.first - b.first, a.second - b.second }; }
ZENVAR_FORCE_INLINE QuadPair<Float4> operator* (QuadPair<Float4> a, QuadPair<Float4> b) noexcept { return { a.first * b.first, a.second * b.second }; }

#if ZENVAR_HAS_AVX_LANES
template <>
struct QuadPair<Float8>
{
    Float8 lanes;

    static ZENVAR_FORCE_INLINE QuadPair broadcast (float value) noexcept { return { Float8::broadcast (value) }; }

    // Patterns are blends of broadcasts, rather than vectors built value by value.
    static ZENVAR_FORCE_INLINE QuadPair pairs (float a, float b) noexcept
    {
        return { { __builtin_shufflevector (Float8::broadcast (a).lanes, Float8::broadcast (b).lanes, 0, 1, 10, 11, 4, 5, 14, 15) } };
    }

    static ZENVAR_FORCE_INLINE QuadPair halves (float a, float b) noexcept
    {
        return { { __builtin_shufflevector (Float8::broadcast (a).lanes, Float8::broadcast (b).lanes, 0, 1, 2, 3, 12, 13, 14, 15) } };
    }

    static ZENVAR_FORCE_INLINE QuadPair pairsInHalves (float firstA, float firstB, float secondA, float secondB) noexcept
    {
        const auto a = halves (firstA, secondA);
        const auto b = halves (firstB, secondB);
        return { { __builtin_shufflevector (a.lanes.lanes, b.lanes.lanes, 0, 1, 10, 11, 4, 5, 14, 15) } };
    }

    static ZENVAR_FORCE_INLINE QuadPair join (Float4 firstQuad, Float4 secondQuad) noexcept { return { Float8::fromQuads (firstQuad, secondQuad) }; }

    // In-lane shuffles of joined quads: one instruction each once the quads are joined.
    template <int lane>
    static ZENVAR_FORCE_INLINE QuadPair broadcastLanes (Float4 a, Float4 b) noexcept
    {
        const auto ab = Float8::fromQuads (a, b).lanes;
        return { { __builtin_shufflevector (ab, ab, lane, lane, lane, lane, 4 + lane, 4 + lane, 4 + lane, 4 + lane) } };
    }

    template <int lane>
    static ZENVAR_FORCE_INLINE QuadPair pairsOfLanes (Float4 aLow, Float4 aHigh, Float4 bLow, Float4 bHigh) noexcept
    {
        const auto low = Float8::fromQuads (aLow, bLow).lanes;
        const auto high = Float8::fromQuads (aHigh, bHigh).lanes;
        return { { __builtin_shufflevector (low, high, lane, lane, 8 + lane, 8 + lane, 4 + lane, 4 + lane, 12 + lane, 12 + lane) } };
    }

    // Copying the vector itself (not the struct around it) lets the compiler use one
    // unaligned eight-lane load or store.
    static ZENVAR_FORCE_INLINE QuadPair load (const Float4* quads) noexcept
    {
        Float8::Lanes lanes;
        std::memcpy (&lanes, quads, sizeof (lanes));
        return { { lanes } };
    }

    ZENVAR_FORCE_INLINE void store (Float4* quads) const noexcept { std::memcpy (quads, &lanes.lanes, sizeof (lanes.lanes)); }

    ZENVAR_FORCE_INLINE Float4 getFirst() const noexcept { return lanes.getFirstQuad(); }
    ZENVAR_FORCE_INLINE Float4 getSecond() const noexcept { return lanes.getSecondQuad(); }

    static ZENVAR_FORCE_INLINE QuadPair firstPairsOf (QuadPair a, QuadPair b) noexcept
    {
        return { { __builtin_shufflevector (a.lanes.lanes, b.lanes.lanes, 0, 1, 8, 9, 4, 5, 12, 13) } };
    }

    static ZENVAR_FORCE_INLINE QuadPair secondPairsOf (QuadPair a, QuadPair b) noexcept
    {
        return { { __builtin_shufflevector (a.lanes.lanes, b.lanes.lanes, 2, 3, 10, 11, 6, 7, 14, 15) } };
    }
};

ZENVAR_FORCE_INLINE QuadPair<Float8> operator+ (QuadPair<Float8> a, QuadPair<Float8> b) noexcept { return { a.lanes + b.lanes }; }
ZENVAR_FORCE_INLINE QuadPair<Float8> operator- (QuadPair<Float8> a, QuadPair<Float8> b) noexcept { return { a.lanes - b.lanes }; }
ZENVAR_FORCE_INLINE QuadPair<Float8> operator* (QuadPair<Float8> a, QuadPair<Float8> b) noexcept { return { a.lanes * b.lanes }; }
#endif

} // namespace zenvar
