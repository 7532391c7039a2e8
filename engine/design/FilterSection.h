#pragma once

#include "engine/design/DesignArithmetic.h"
#include "engine/vector/Float4.h"

namespace zenvar
{

/** The coefficients of one second-order Butterworth design at one cutoff, in both flavours.

    A low-pass and a high-pass design at the same cutoff and sample rate share every term but the
    gain, so filters that share a cutoff can share one computation of this.
*/
struct ButterworthDesign
{
    Float4 cutoff;
    Float4 feedback1;
    Float4 feedback2;
    Float4 lowPassGain;
    Float4 highPassGain;

    /** Designs each lane from its cutoff and sample rate (Hz) by the bilinear transform with
        tangent pre-warping. [audio thread]

        The warped angle w = cutoff·π/rate is held within minimumWarpedAngle..maximumWarpedAngle.
        Near either end of 0..π/2 the single-precision coefficients can no longer keep the poles
        inside the unit circle (at w = π/2 the tangent has its pole; at 20 Hz and 384 kHz a pole
        already rounds onto z = 1), so beyond the limits the design is that of the limit: finite
        and stable. Inside them every design is exactly the unlimited one. */
    static ButterworthDesign compute (Float4 cutoffHz, Float4 sampleRateHz) noexcept;

    /** The design of lane `index`, broadcast into all four lanes. */
    ButterworthDesign broadcastLane (int index) const noexcept
    {
        return { cutoff.broadcastLane (index),
                 feedback1.broadcastLane (index),
                 feedback2.broadcastLane (index),
                 lowPassGain.broadcastLane (index),
                 highPassGain.broadcastLane (index) };
    }

    /** The limits of the warped angle (see DesignArithmetic). */
    static constexpr float maximumWarpedAngle = DesignArithmetic::maximumWarpedAngle;
    static constexpr float minimumWarpedAngle = DesignArithmetic::minimumWarpedAngle;
};

//==============================================================================
/** The two formulas of a second-order section in direct form II, lane-wise.

    Their order of operations decides the bits of every output, so every section in the product
    computes through these two: FilterSection on Float4, and the band tree's packed sections on
    Float4 or Float8.
*/
struct SectionArithmetic
{
    /** The recursion's new value v from input x; it becomes delay1, and delay1 becomes delay2. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes recursion (Lanes x, Lanes delay1, Lanes delay2, Lanes feedback1, Lanes feedback2) noexcept
    {
        return (feedback2 * delay2 + feedback1 * delay1) + x;
    }

    /** The section's output from the recursion's new value and the delays before the update.
        middleTap is +2 for a low-pass, -2 for a high-pass. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes output (Lanes v, Lanes delay1, Lanes delay2, Lanes middleTap, Lanes gain) noexcept
    {
        return outputBeforeGain (v, delay1, delay2, middleTap) * gain;
    }

    /** output() before its last step, the multiplication by the gain: code that moves the taps
        between lanes before multiplying (the band tree's shared recursions) computes through
        this, and the products are output()'s. */
    template <typename Lanes>
    static ZENVAR_FORCE_INLINE Lanes outputBeforeGain (Lanes v, Lanes delay1, Lanes delay2, Lanes middleTap) noexcept
    {
        return (middleTap * delay1 + v) + delay2;
    }
};

//==============================================================================
/** One second-order section in direct form II, on four lanes.

    All arithmetic is single precision in a fixed order of operations, which decides the bits of
    the output; the section allocates nothing and has no branches. A fresh section has zero state,
    zero coefficients (so it outputs silence until designed) and a sample rate of 44100 Hz.
*/
class FilterSection
{
public:
    //==============================================================================
    /** Stores `cutoffHz` and designs a Butterworth low-pass at it for the current sample rate.
        The state is kept, so a changing cutoff continues from it. [audio thread] */
    void designLowPass (Float4 cutoffHz) noexcept;

    /** As designLowPass(), for a high-pass. [audio thread] */
    void designHighPass (Float4 cutoffHz) noexcept;

    /** Takes the low-pass flavour of a design computed elsewhere; bit for bit the same as
        designLowPass() with the design's cutoff at this section's sample rate. [audio thread] */
    void applyLowPass (const ButterworthDesign& design) noexcept
    {
        apply (design, design.lowPassGain, Float4::broadcast (2.0f));
    }

    /** Takes the high-pass flavour of a design computed elsewhere. [audio thread] */
    void applyHighPass (const ButterworthDesign& design) noexcept
    {
        apply (design, design.highPassGain, Float4::broadcast (-2.0f));
    }

    /** One step of the recursion. [audio thread] */
    Float4 processSample (Float4 x) noexcept
    {
        const auto v = SectionArithmetic::recursion (x, delay1, delay2, feedback1, feedback2);
        const auto y = SectionArithmetic::output (v, delay1, delay2, middleTap, gain);
        delay2 = delay1;
        delay1 = v;
        return y;
    }

    /** Clears the state; coefficients, sample rate and cutoff stay. [audio thread] */
    void reset() noexcept
    {
        delay1 = delay2 = Float4 {};
    }

    /** Replaces the state, for rebuilding a section whose recursion ran elsewhere (the band
        tree's packed sections); coefficients, sample rate and cutoff stay. */
    void setState (Float4 newDelay1, Float4 newDelay2) noexcept
    {
        delay1 = newDelay1;
        delay2 = newDelay2;
    }

    /** Sets the rate (Hz) the next design uses; the current coefficients stay. [audio thread] */
    void setSampleRate (float sampleRateHz) noexcept { sampleRate = Float4::broadcast (sampleRateHz); }

    //==============================================================================
    /** The recursion's value for the last sample. It always equals delay1 (both are set to it,
        and both are cleared together), so it is not stored twice. */
    Float4 getIntermediate() const noexcept { return delay1; }
    Float4 getDelay1() const noexcept { return delay1; }
    Float4 getDelay2() const noexcept { return delay2; }
    Float4 getFeedback1() const noexcept { return feedback1; }
    Float4 getFeedback2() const noexcept { return feedback2; }
    Float4 getGain() const noexcept { return gain; }
    Float4 getMiddleTap() const noexcept { return middleTap; }
    Float4 getSampleRate() const noexcept { return sampleRate; }
    Float4 getCutoff() const noexcept { return cutoff; }

private:
    //==============================================================================
    void apply (const ButterworthDesign& design, Float4 newGain, Float4 newMiddleTap) noexcept
    {
        cutoff = design.cutoff;
        feedback1 = design.feedback1;
        feedback2 = design.feedback2;
        gain = newGain;
        middleTap = newMiddleTap;
    }

    Float4 delay1 {};
    Float4 delay2 {};
    Float4 feedback1 {};
    Float4 feedback2 {};
    Float4 gain {};
    Float4 middleTap {};
    Float4 sampleRate = Float4::broadcast (44100.0f);
    Float4 cutoff {};
};

} // namespace zenvar
