// A hosted instance's saved state, read and restored through the built bundle as the programs in
// tools/ do it.

#include "programs/shared/HostedState.h"
#include "support/BuiltBundle.h"

#include <gtest/gtest.h>

using zenvar::SavedState;
using zenvar::tools::HostedState;

namespace
{
// Each test loads a fresh instance of the built bundle through JUCE's VST3 hosting. `juce` is
// declared first, so GUI initialisation comes before the format and instance and is torn down
// after them.
class HostedStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = zenvar::test::createBuiltBundleInstance (format, error);
        // A failed `ASSERT` in `SetUp` skips the test body.
        ASSERT_NE (instance, nullptr) << error;
    }

    // The normalised value as the host sees it.
    float valueOf (int index) const { return instance->getParameters()[index]->getValue(); }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F (HostedStateTest, ReadsWhatTheInstanceHolds)
{
    // Band switches are parameters 3 to 6 (see the check below), so parameter 5 is band switch 2.
    instance->getParameters()[5]->setValueNotifyingHost (1.0f);

    const auto state = HostedState::read (*instance);
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->linkGroup, 0);
    // The middle crossover comes back as 1000.00006 rather than 1000, so this check pins the exact
    // float stored.
    EXPECT_EQ (state->crossoversHz, (std::array<float, 3> { 160.0f, 1000.00006f, 5000.0f }));
    EXPECT_EQ (state->bandSwitches[2], 1.0f);
    EXPECT_EQ (state->zoomFactor, 1.0f);
}

TEST_F (HostedStateTest, RestoredValuesReachTheInstanceAndItsNextState)
{
    // If reading fails, a default state is used and the `restore` assert below then reports the
    // failure.
    SavedState edited = HostedState::read (*instance).value_or (SavedState {});
    edited.linkGroup = 4;
    edited.crossoversHz = { 250.0f, 1500.0f, 12000.0f };
    edited.bandSwitches = { 1.0f, 0.0f, 1.0f, 0.0f };
    edited.zoomFactor = 1.5f;

    ASSERT_TRUE (HostedState::restore (*instance, edited));

    for (int index = 0; index < 3; ++index)
        EXPECT_EQ (valueOf (index), zenvar::frequencyToNormalised (edited.crossoversHz[(size_t) index], index)) << "crossover " << index;

    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (valueOf (3 + band), edited.bandSwitches[(size_t) band]) << "band " << band;

    const auto readBack = HostedState::read (*instance);
    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (readBack->linkGroup, 4);
    EXPECT_EQ (readBack->zoomFactor, 1.5f);

    for (int index = 0; index < 3; ++index)
        EXPECT_NEAR (readBack->crossoversHz[(size_t) index], edited.crossoversHz[(size_t) index], 0.01f) << "crossover " << index;
}

TEST_F (HostedStateTest, RestoringKeepsWhatTheFrameworkSavesBesideTheProcessor)
{
    // The framework's bypass parameter, after the seven of the processor, lives in the envelope
    // and the framework's own data, not in the processor's bytes.
    auto* bypass = instance->getParameters()[7];
    ASSERT_EQ (bypass->getName (64), "Bypass");
    bypass->setValueNotifyingHost (1.0f);

    auto state = HostedState::read (*instance);
    ASSERT_TRUE (state.has_value());
    state->zoomFactor = 2.0f;
    ASSERT_TRUE (HostedState::restore (*instance, *state));

    // Bypass is still on after the restore, so the framework data beside the processor's bytes was
    // kept.
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_EQ (HostedState::read (*instance).value_or (SavedState {}).zoomFactor, 2.0f);
}
