/*
 * Checks the crossover filter's frequency and impulse behaviour and how its kinds share state.
 * Helpers design a filter of one kind at one sample rate, with the same cutoff in all four lanes,
 * and measure the steady sine gain of lane 0. The tests compare that gain with the warped
 * fourth-order curve and check that the all-pass output equals the low-pass plus the high-pass bit
 * for bit. They also check that switching kind or resetting leaves the other cascade and the
 * design untouched.
 */
#include "engine/design/CrossoverFilter.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zenvar::test
{

namespace
{
CrossoverFilter makeFilter (FilterKind kind, float cutoff, float sampleRate)
{
    CrossoverFilter filter;
    // The rate is set before the design call so that the design uses it.
    filter.setSampleRate (sampleRate);
    const auto c = Float4::broadcast (cutoff);

    switch (kind)
    {
        case FilterKind::lowPass:
            filter.setLowPass (c);
            break;
        case FilterKind::highPass:
            filter.setHighPass (c);
            break;
        case FilterKind::allPass:
            filter.setAllPass (c);
            break;
    }

    return filter;
}

// The rate defaults to 44100 Hz, the rate the expected curve in the Linkwitz-Riley test
// hard-codes, so that test must keep the default.
double gainAt (FilterKind kind, float cutoff, double frequency, float sampleRate = 44100.0f)
{
    auto filter = makeFilter (kind, cutoff, sampleRate);
    // The lambda holds the filter by reference, so its state carries from each sample to the next
    // while the sine is measured.
    return measureSineGain ([&] (float x)
                            { return filter.processSample (Float4::broadcast (x)).getLane (0); },
                            frequency,
                            sampleRate);
}

// Compares the delays, first feedback coefficient, gain and cutoff bit for bit; the second
// feedback coefficient and the middle tap are left out.
void expectSectionsEqual (const FilterSection& a, const FilterSection& b)
{
    EXPECT_TRUE (sameBits (a.getDelay1(), b.getDelay1()));
    EXPECT_TRUE (sameBits (a.getDelay2(), b.getDelay2()));
    EXPECT_TRUE (sameBits (a.getFeedback1(), b.getFeedback1()));
    EXPECT_TRUE (sameBits (a.getGain(), b.getGain()));
    EXPECT_TRUE (sameBits (a.getCutoff(), b.getCutoff()));
}
} // namespace

TEST (CrossoverFilter, LowAndHighPassAreSixDecibelsDownAtTheCutoff)
{
    for (const auto rate : { 44100.0f, 96000.0f })
        for (const auto cutoff : { 160.0f, 1000.0f, 5000.0f })
            for (const auto kind : { FilterKind::lowPass, FilterKind::highPass })
            {
                SCOPED_TRACE (::testing::Message() << cutoff << " Hz at " << rate << " Hz, kind " << static_cast<int> (kind));
                // Minus 6.0206 dB is half the amplitude, 20·log10(0.5), since each of the two
                // cascaded sections loses about 3.01 dB at the cutoff.
                EXPECT_NEAR (toDecibels (gainAt (kind, cutoff, cutoff, rate)), -6.0206, 0.005);
            }
}

TEST (CrossoverFilter, ResponsesFollowTheWarpedLinkwitzRileyCurve)
{
    // |H|² of a fourth-order Linkwitz-Riley low-pass under the bilinear transform is
    // 1 / (1 + r⁴)² with r = tan(πf/rate) / tan(πfc/rate); the high-pass has r⁴ / (1 + r⁴).
    // Far from the cutoff that is a slope of 24 dB per octave.
    const auto expectedDb = [] (FilterKind kind, double cutoff, double frequency)
    {
        const auto r = std::tan (M_PI * frequency / 44100.0) / std::tan (M_PI * cutoff / 44100.0);
        const auto r4 = r * r * r * r;
        return toDecibels (kind == FilterKind::lowPass ? 1.0 / (1.0 + r4) : r4 / (1.0 + r4));
    };

    struct Case
    {
        FilterKind kind;
        float cutoff;
        double frequency;
    };

    // Worked through expectedDb, 200 Hz through a 100 Hz low-pass gives r near 2, r⁴ near 16 and a
    // gain near 1/17, about -24.6 dB; the last case of each kind sits four octaves from its
    // cutoff.
    for (const auto c : { Case { FilterKind::lowPass, 100.0f, 200.0 }, Case { FilterKind::lowPass, 100.0f, 400.0 }, Case { FilterKind::lowPass, 100.0f, 800.0 }, Case { FilterKind::lowPass, 1000.0f, 16000.0 }, Case { FilterKind::highPass, 8000.0f, 4000.0 }, Case { FilterKind::highPass, 8000.0f, 2000.0 }, Case { FilterKind::highPass, 8000.0f, 1000.0 }, Case { FilterKind::highPass, 1000.0f, 62.5 } })
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz through " << c.cutoff << " Hz");
        EXPECT_NEAR (toDecibels (gainAt (c.kind, c.cutoff, c.frequency)), expectedDb (c.kind, c.cutoff, c.frequency), 0.02);
    }

    // From 400 to 800 Hz r doubles, so r⁴ grows sixteenfold and the drop nears 20·log10(16), about
    // 24 dB.
    const auto octaveDrop = toDecibels (gainAt (FilterKind::lowPass, 100.0f, 400.0)) - toDecibels (gainAt (FilterKind::lowPass, 100.0f, 800.0));
    EXPECT_NEAR (octaveDrop, 24.0, 0.1);
}

TEST (CrossoverFilter, AllPassIsFlatFrom20HzTo20kHz)
{
    // Flat to within 0.001 dB: what single-precision coefficients allow at low cutoffs, where
    // the recursion's gain magnifies their rounding.
    for (const auto cutoff : { 160.0f, 1000.0f, 5000.0f })
        for (double frequency = 20.0; frequency <= 20000.0; frequency *= 1.5)
        {
            SCOPED_TRACE (::testing::Message() << frequency << " Hz through " << cutoff << " Hz");
            // A tolerance of 1.0e-4 in linear gain is about 0.00087 dB.
            EXPECT_NEAR (gainAt (FilterKind::allPass, cutoff, frequency), 1.0, 1.0e-4);
        }
}

TEST (CrossoverFilter, AllPassImpulseResponseIsTheSumOfLowAndHighPass)
{
    auto allPass = makeFilter (FilterKind::allPass, 777.0f, 48000.0f);
    auto lowPass = makeFilter (FilterKind::lowPass, 777.0f, 48000.0f);
    auto highPass = makeFilter (FilterKind::highPass, 777.0f, 48000.0f);

    for (int n = 0; n < 4096; ++n)
    {
        const auto x = Float4::broadcast (n == 0 ? 1.0f : 0.0f);
        const auto high = highPass.processSample (x);
        ASSERT_TRUE (sameBits (allPass.processSample (x), high + lowPass.processSample (x))) << "sample " << n;
    }
}

TEST (CrossoverFilter, AKindRunsOnlyItsOwnSections)
{
    auto filter = makeFilter (FilterKind::allPass, 1000.0f, 44100.0f);

    for (int n = 0; n < 16; ++n)
        filter.processSample (Float4::broadcast (0.5f));

    // A copy of the whole filter after 16 all-pass samples, to compare the high-pass sections with
    // once the low-pass has run.
    const auto allPassState = filter;

    // A low-pass design and run leave the high-pass cascade exactly as the all-pass left it.
    filter.setLowPass (Float4::broadcast (2000.0f));
    EXPECT_EQ (filter.getKind(), FilterKind::lowPass);

    for (int n = 0; n < 16; ++n)
        filter.processSample (Float4::broadcast (0.5f));

    for (int i = 0; i < 2; ++i)
        expectSectionsEqual (filter.getHighSection (i), allPassState.getHighSection (i));

    // The first low-pass delay has changed, so the low cascade did run; both low sections carry
    // the same first feedback coefficient.
    EXPECT_FALSE (sameBits (filter.getLowSection (0).getDelay1(), allPassState.getLowSection (0).getDelay1()));
    EXPECT_TRUE (sameBits (filter.getLowSection (0).getFeedback1(), filter.getLowSection (1).getFeedback1()));
}

TEST (CrossoverFilter, ResetClearsStateButKeepsKindAndDesign)
{
    auto filter = makeFilter (FilterKind::highPass, 3000.0f, 44100.0f);

    for (int n = 0; n < 16; ++n)
        filter.processSample (Float4::broadcast (1.0f));

    const auto designed = filter;
    filter.reset();
    EXPECT_EQ (filter.getKind(), FilterKind::highPass);

    for (int i = 0; i < 2; ++i)
    {
        // Reset zeroes both delays of each high section but keeps its gain and the high-pass kind.
        EXPECT_TRUE (sameBits (filter.getHighSection (i).getDelay1(), Float4 {}));
        EXPECT_TRUE (sameBits (filter.getHighSection (i).getDelay2(), Float4 {}));
        EXPECT_TRUE (sameBits (filter.getHighSection (i).getGain(), designed.getHighSection (i).getGain()));
    }
}

} // namespace zenvar::test
