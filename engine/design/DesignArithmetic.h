#pragma once

#include "engine/vector/Float4.h"

#include <cstdint>

namespace zenvar
{

/** The arithmetic of second-order Butterworth designs by the bilinear transform with tangent
    pre-warping, lane-wise, one design per lane.

    Its order of operations decides the bits of every coefficient, so every design in the product
    computes through here: FilterSection and ButterworthDesign on Float4, and the design batches
    on Float4 or, in code compiled for AVX, on Float8. Lanes is a type with Float4's interface.
*/
struct DesignArithmetic
{
    /** Largest warped angle w = cutoff·π/rate designed as is: cutoffs up to 0.4994 × the rate
        (19977 Hz at 40 kHz) are unaffected; higher ones, reachable only below 40 kHz, or a NaN
        angle, get this angle. Near w = π/2 the tangent has its pole and the single-precision
        coefficients could no longer keep the poles inside the unit circle. */
    static constexpr float maximumWarpedAngle = 1.569f;

    /** Smallest warped angle designed as is: 20 Hz is unaffected at every rate up to 209 kHz;
        lower cutoffs at higher rates, and zero or negative ones, get this angle (at 20 Hz and
        384 kHz a pole would already round onto z = 1). */
    static constexpr float minimumWarpedAngle = 3.0e-4f;

    /** The coefficients of a design; low-pass and high-pass share all but the gain. */
    template <typename Lanes>
    struct Coefficients
    {
        Lanes feedback1, feedback2, lowPassGain, highPassGain;
    };

    //==============================================================================
    /** Designs each lane from its cutoff and sample rate (Hz). The warped angle is held within
        minimumWarpedAngle..maximumWarpedAngle: beyond the limits the design is that of the
        limit, finite and stable, and inside them every design is exactly the unlimited one. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Coefficients<Lanes> design (Lanes cutoffHz, Lanes sampleRateHz) noexcept
    {
        const auto w = warpedAngle (cutoffHz, sampleRateHz);
        return designFromTangent (isEveryLaneInFirstOctant (w) ? tangentInFirstOctant (w) : tangent (w));
    }

    /** The angle w = cutoff·π/rate whose tangent pre-warps each lane's design, held within
        minimumWarpedAngle..maximumWarpedAngle as design() holds it. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes warpedAngle (Lanes cutoffHz, Lanes sampleRateHz) noexcept
    {
        return limitWarpedAngle ((cutoffHz * Lanes::broadcast (3.14159274f)) / sampleRateHz);
    }

    /** The rest of design() once the tangent `g` of the warped angle is known. Code that needs
        the design of a tangent rounded otherwise than tangent() rounds it (zenvar-split's check,
        which runs every faithful rounding) designs through here, so that only the tangent
        differs from the product's design. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Coefficients<Lanes> designFromTangent (Lanes g) noexcept
    {
        const auto one = Lanes::broadcast (1.0f);
        const auto p = g * g;
        const auto q = (g + g) * Lanes::broadcast (0.70710677f);
        const auto denominator = (p + q) + one;
        return { ((one - p) + (one - p)) / denominator,
                 (Lanes {} - ((p - q) + one)) / denominator,
                 p / denominator,
                 one / denominator };
    }

    /** The tangent of each lane, faithful to single precision for |w| below π/2 away from the
        poles: sine and cosine from the single-precision minimax polynomials of the classic
        Cephes library after reduction by multiples of π/4, then their quotient. Branch-free: the
        octant picks polynomial and sign per lane by masks. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes tangent (Lanes w) noexcept
    {
        using Mask = typename Lanes::Mask;
        const auto b = [] (float value) { return Lanes::broadcast (value); };
        const auto signBit = Mask {} + INT32_MIN;
        const auto one = Mask {} + 1;
        const auto two = Mask {} + 2;
        const auto four = Mask {} + 4;

        // tan is odd: work on |w| and give the sine the sign of w.
        const auto sineSign = w.toBits() & signBit;
        auto x = Lanes::fromBits (w.toBits() & ~signBit);

        // Octant of |w|, made even, so that the reduced argument lies within ±π/4.
        auto octant = __builtin_convertvector ((x * b (1.27323954473516f)).lanes, Mask);
        octant = (octant + one) & ~one;
        const auto octantAsFloat = Lanes { __builtin_convertvector (octant, typename Lanes::Lanes) };

        const auto swapSineSign = (octant & four) << 29;
        const auto useSinePolynomialForSine = (octant & two) == 0;
        const auto cosineSign = (~(octant - two) & four) << 29;

        // Three-part π/4, so that the reduction stays exact to single precision.
        x = x - octantAsFloat * b (0.78515625f);
        x = x - octantAsFloat * b (2.4187564849853515625e-4f);
        x = x - octantAsFloat * b (3.77489497744594108e-8f);

        const auto z = x * x;

        const auto cosinePolynomial = DesignArithmetic::cosinePolynomial (z);
        const auto sinePolynomial = DesignArithmetic::sinePolynomial (x, z);

        const auto sine = Lanes::select (useSinePolynomialForSine, sinePolynomial, cosinePolynomial);
        const auto cosine = Lanes::select (useSinePolynomialForSine, cosinePolynomial, sinePolynomial);

        const auto signedSine = Lanes::fromBits (sine.toBits() ^ (sineSign ^ swapSineSign));
        const auto signedCosine = Lanes::fromBits (cosine.toBits() ^ cosineSign);
        return signedSine / signedCosine;
    }

    /** True when every lane of `w` (positive, as designs limit it) lies in the first octant as
        tangent() reduces it: |w|·4/π, rounded, below 1, which takes every crossover up to a
        quarter of the sample rate. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE bool isEveryLaneInFirstOctant (Lanes w) noexcept
    {
        return isEveryLane ((w * Lanes::broadcast (1.27323954473516f)) < Lanes::broadcast (1.0f));
    }

    /** tangent() of positive angles in the first octant, bit for bit: there the reduction
        subtracts zeros, the signs are all positive and each polynomial plays its own part, so
        only the polynomials and their quotient remain. Designs take it when a whole evaluation
        lies in the first octant (isEveryLaneInFirstOctant()), which is most of them: about 40%
        fewer operations. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes tangentInFirstOctant (Lanes x) noexcept
    {
        const auto z = x * x;
        return sinePolynomial (x, z) / cosinePolynomial (z);
    }

private:
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes cosinePolynomial (Lanes z) noexcept
    {
        const auto b = [] (float value) { return Lanes::broadcast (value); };
        auto cosine = b (2.443315711809948e-5f) * z + b (-1.388731625493765e-3f);
        cosine = cosine * z + b (4.166664568298827e-2f);
        cosine = cosine * z * z;
        cosine = cosine - z * b (0.5f);
        return cosine + b (1.0f);
    }

    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes sinePolynomial (Lanes x, Lanes z) noexcept
    {
        const auto b = [] (float value) { return Lanes::broadcast (value); };
        auto sine = b (-1.9515295891e-4f) * z + b (8.3321608736e-3f);
        sine = sine * z + b (-1.6666654611e-1f);
        sine = sine * z * x;
        return sine + x;
    }

    /** True when every lane of `mask` is set: its halves folded together down to one lane. */
    template <typename Mask>
    static ZENVAR_FORCE_INLINE bool isEveryLane (Mask mask) noexcept
    {
        constexpr auto numLanes = sizeof (Mask) / sizeof (std::int32_t);

        if constexpr (numLanes == 16)
            return isEveryLane (__builtin_shufflevector (mask, mask, 0, 1, 2, 3, 4, 5, 6, 7) & __builtin_shufflevector (mask, mask, 8, 9, 10, 11, 12, 13, 14, 15));
        else if constexpr (numLanes == 8)
            return isEveryLane (__builtin_shufflevector (mask, mask, 0, 1, 2, 3) & __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
        else
            return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
    }

    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes limitWarpedAngle (Lanes w) noexcept
    {
        const auto highest = Lanes::broadcast (maximumWarpedAngle);
        const auto lowest = Lanes::broadcast (minimumWarpedAngle);

        // Written so that NaN fails the first test and lands on the highest angle.
        const auto belowHighest = Lanes::select (w < highest, w, highest);
        return Lanes::select (belowHighest > lowest, belowHighest, lowest);
    }
};

} // namespace zenvar
