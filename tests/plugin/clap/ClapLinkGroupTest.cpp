// Instances of the built Zenvar.clap in one host process work together as in the other formats:
// fresh instances start on bands 1 to 4, and link group 0 shares their crossovers.

#include "ClapHostedTest.h"

#include "engine/parameters/CrossoverParameters.h"
#include "support/NoiseBuffer.h"

#include <array>

using namespace zenvar::test;

using ClapLinkGroupTest = ClapHostedTest;

namespace
{
using BandPattern = std::array<int, 4>;

BandPattern getBandsOn (const ClapPluginInstance& instance)
{
    BandPattern bands {};

    for (uint32_t band = 0; band < 4; ++band)
        bands[band] = zenvar::isBandSwitchOn ((float) instance.getParameterValue (zenvar::firstBandSwitchIndex + band)) ? 1 : 0;

    return bands;
}

BandPattern onlyBand (int band)
{
    BandPattern bands {};
    bands[(size_t) band - 1] = 1;
    return bands;
}

std::array<double, 3> getCrossovers (const ClapPluginInstance& instance)
{
    return { instance.getParameterValue (0), instance.getParameterValue (1), instance.getParameterValue (2) };
}
} // namespace

TEST_F (ClapLinkGroupTest, FreshInstancesStartOnBandsOneToFourThenOneAgain)
{
    std::vector<ClapPluginInstance*> group;

    for (int i = 0; i < 5; ++i)
    {
        group.push_back (createInstance());
        ASSERT_NE (group.back(), nullptr);
    }

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (getBandsOn (*group[(size_t) i]), onlyBand (i % 4 + 1)) << "instance " << i;
}

TEST_F (ClapLinkGroupTest, ANewInstanceCountsOnlyTheInstancesStillInGroupZero)
{
    auto* first = createInstance();
    ASSERT_NE (first, nullptr);

    for (int i = 0; i < 3; ++i)
        ASSERT_NE (createInstance(), nullptr);

    // Four in the group; the first leaves, so the next one takes the fourth place.
    destroyInstance (first);
    auto* next = createInstance();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (getBandsOn (*next), onlyBand (4));
}

TEST_F (ClapLinkGroupTest, CrossoversMovedInOneInstanceReachTheOthersInGroupZero)
{
    std::vector<ClapPluginInstance*> group;

    for (int i = 0; i < 4; ++i)
    {
        group.push_back (createInstance());
        ASSERT_NE (group.back(), nullptr);
    }

    // The third instance's host automates crossovers 1 and 3 and switches its band 4 on.
    auto& source = *group[2];
    ASSERT_TRUE (source.activate (48000.0, 128));
    ClapInputEvents events;
    events.addParameterValue (source.getParameterInfo (0), 0.2);
    events.addParameterValue (source.getParameterInfo (2), 0.7);
    events.addParameterValue (source.getParameterInfo (zenvar::firstBandSwitchIndex + 3), 1.0);
    auto buffer = makeNoise (2, 128, 2);
    source.process (buffer, events);

    const auto expected = getCrossovers (source);
    EXPECT_NEAR (expected[0], 0.2, 1.0e-7);
    EXPECT_NEAR (expected[2], 0.7, 1.0e-7);

    for (size_t i = 0; i < group.size(); ++i)
    {
        SCOPED_TRACE (::testing::Message() << "instance " << i);
        EXPECT_EQ (getCrossovers (*group[i]), expected);

        if (i != 2)
        {
            // Band switches are each instance's own, and a linked value is not announced to the
            // receiving instance's host.
            EXPECT_EQ (getBandsOn (*group[i]), onlyBand ((int) i + 1));
            EXPECT_EQ (getHost (i).flushRequests, 0);
        }
    }

    // An instance that joins later takes over the group's crossovers, not the defaults.
    auto* late = createInstance();
    ASSERT_NE (late, nullptr);
    EXPECT_EQ (getCrossovers (*late), expected);
}
