/*
 * Checks Float4 against plain single-precision arithmetic and the tangent used to design the
 * filters. Arithmetic must match scalar float results bit for bit in each lane. Tangent must stay
 * within three ulps of the double-precision tangent over the designed angle range, be odd and
 * correct in every octant, and give each lane the same bits whatever the other lanes hold.
 */
#include "engine/vector/Float4.h"
#include "engine/design/FilterSection.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zenvar::test
{

TEST (Float4, ArithmeticIsLaneWiseSinglePrecision)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1000.0f, 1000.0f);

    for (int trial = 0; trial < 10000; ++trial)
    {
        float a[4], b[4];

        for (int lane = 0; lane < 4; ++lane)
        {
            a[lane] = value (random);
            b[lane] = value (random);
        }

        const auto x = Float4::fromLanes (a[0], a[1], a[2], a[3]);
        const auto y = Float4::fromLanes (b[0], b[1], b[2], b[3]);
        // Multiply, add, divide and subtract in one expression, so that a fused multiply-add in
        // Float4 would show up as a bit difference.
        const auto result = (x * y + x) / y - x;

        for (int lane = 0; lane < 4; ++lane)
        {
            // Separate statements, so that no compiler may fuse them either.
            auto expected = a[lane] * b[lane];
            expected = expected + a[lane];
            expected = expected / b[lane];
            expected = expected - a[lane];
            ASSERT_EQ (bitsOf (result.getLane (lane)), bitsOf (expected)) << "lane " << lane;
        }
    }
}

TEST (Float4, TangentIsWithinThreeUlpsOverTheWholeDesignRange)
{
    double worst = 0.0;

    // Every 97th float from the smallest designed angle to the largest.
    for (auto w = ButterworthDesign::minimumWarpedAngle; w <= ButterworthDesign::maximumWarpedAngle;)
    {
        // Lane 0 of a broadcast is compared with std::tan in double precision, and the worst
        // distance in ulps is kept.
        const auto t = tangent (Float4::broadcast (w)).getLane (0);
        worst = std::max (worst, ulpDistance (t, std::tan (static_cast<double> (w))));

        // Moves w 97 representable floats toward 2.0f, sampling the range without testing every
        // float.
        for (int i = 0; i < 97; ++i)
            w = std::nextafter (w, 2.0f);
    }

    EXPECT_LE (worst, 3.0);
}

TEST (Float4, TangentIsOddAndCoversEveryOctant)
{
    // The angles reach past 2π up to 10, so argument reduction is exercised in each octant; the
    // tolerance is 4e-7 relative plus 1e-7 absolute.
    for (const auto w : { 0.3f, 1.2f, 2.0f, 2.9f, 3.5f, 4.4f, 5.1f, 6.0f, 10.0f })
    {
        SCOPED_TRACE (w);
        const auto t = tangent (Float4::fromLanes (w, -w, w, -w));
        EXPECT_NEAR (t.getLane (0), std::tan (static_cast<double> (w)), 4.0e-7 * std::fabs (std::tan (static_cast<double> (w))) + 1.0e-7);
        // Lanes 0 and 1 hold w and −w, so oddness means lane 1's bits are exactly lane 0's with
        // the sign flipped.
        EXPECT_EQ (bitsOf (t.getLane (1)), bitsOf (-t.getLane (0)));
    }
}

TEST (Float4, TangentOfAValueIsTheSameInEveryLane)
{
    // The engine designs three crossovers in three lanes and hands each lane to filters that,
    // by definition, compute it in all four: that is only exact if lanes never interact.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> angle (ButterworthDesign::minimumWarpedAngle, ButterworthDesign::maximumWarpedAngle);

    for (int trial = 0; trial < 10000; ++trial)
    {
        const auto a = angle (random), b = angle (random), c = angle (random), d = angle (random);
        const auto mixed = tangent (Float4::fromLanes (a, b, c, d));
        // Each lane from the mixed call must match the tangent of that lane's value broadcast to
        // all four lanes, bit for bit.
        ASSERT_TRUE (sameBits (Float4::broadcast (mixed.getLane (0)), tangent (Float4::broadcast (a))));
        ASSERT_TRUE (sameBits (Float4::broadcast (mixed.getLane (1)), tangent (Float4::broadcast (b))));
        ASSERT_TRUE (sameBits (Float4::broadcast (mixed.getLane (2)), tangent (Float4::broadcast (c))));
        ASSERT_TRUE (sameBits (Float4::broadcast (mixed.getLane (3)), tangent (Float4::broadcast (d))));
    }
}

} // namespace zenvar::test
