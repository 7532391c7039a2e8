#include "engine/design/DesignArithmetic.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zenvar::test
{

TEST (DesignArithmetic, TheFirstOctantTangentGivesTheTangentsBitsAtEveryAngleItServes)
{
    // Every single-precision angle from the smallest a design uses up to the end of the first
    // octant as the tangent reduces it: the shortened tangent must give the same bits at each,
    // and designs take it only where every lane passes the same octant test.
    auto w = DesignArithmetic::minimumWarpedAngle;
    long long anglesChecked = 0;

    for (;;)
    {
        Float4 angles;

        for (int lane = 0; lane < 4; ++lane)
        {
            angles.setLane (lane, w);
            w = std::nextafter (w, 2.0f);
        }

        if (! DesignArithmetic::isEveryLaneInFirstOctant (angles))
            break;

        const auto expected = DesignArithmetic::tangent (angles);
        const auto actual = DesignArithmetic::tangentInFirstOctant (angles);
        ASSERT_TRUE (sameBits (actual, expected)) << "angle " << angles.getLane (0);
        anglesChecked += 4;
    }

    // The loop ends at the octant's end, a little below π/4, not earlier.
    EXPECT_GT (w, 0.785f);
    EXPECT_LT (w, 0.7855f);
    EXPECT_GT (anglesChecked, 90'000'000);

    // A batch of angles with one lane past the octant's end goes the general way.
    EXPECT_FALSE (DesignArithmetic::isEveryLaneInFirstOctant (Float4::fromLanes (0.1f, 0.2f, 0.79f, 0.3f)));
    EXPECT_TRUE (DesignArithmetic::isEveryLaneInFirstOctant (Float4::fromLanes (0.1f, 0.2f, 0.78f, 0.3f)));
}

} // namespace zenvar::test
