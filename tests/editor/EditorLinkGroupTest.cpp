// The editor and the link groups: selectors that move an instance between groups, crossover
// changes made in one editor reaching the other members of its group, and several open editors
// of one group staying in step.

#include "support/EditorHarness.h"
#include "support/HostEventLog.h"
#include "support/ZenvarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zenvar::test;

namespace
{
/** Records the pushes the registry announces: which instance received which crossover. */
class PushLog : public AudioProcessorPool::Listener
{
public:
    // Registers with the pool as soon as it is built, and the destructor unregisters; the log
    // holds a reference, so it must not outlive the pool it watches.
    explicit PushLog (AudioProcessorPool& poolToWatch)
        : pool (poolToWatch)
    {
        pool.addListener (this);
    }
    ~PushLog() override { pool.removeListener (this); }

    // Equality compares all three fields, so a whole push can be checked with a single EXPECT_EQ.
    struct Push
    {
        juce::AudioProcessor* receiver;
        int parameterIndex;
        int groupIndex;

        bool operator== (const Push& other) const
        {
            return receiver == other.receiver && parameterIndex == other.parameterIndex && groupIndex == other.groupIndex;
        }
    };

    std::vector<Push> pushes;

    // The group callbacks are empty; the log records only pushes.
    void groupAdded (const AudioProcessorPool::Group&, int) override { }
    void groupChanged (const AudioProcessorPool::Group*, int) override { }

    // Pushes are appended in the order they are announced, so pushes.back() is the latest one.
    void parameterPushed (juce::AudioProcessor* processor, int parameterIndex, int groupIndex) override
    {
        pushes.push_back ({ processor, parameterIndex, groupIndex });
    }

private:
    AudioProcessorPool& pool;
};

// Reads parameters 0 to 2, the three crossover positions as these tests treat them.
std::array<float, 3> crossoversOf (const ZenvarAudioProcessor& processor)
{
    return { processor.getParameterValue (0), processor.getParameterValue (1), processor.getParameterValue (2) };
}

std::array<float, 3> thumbsOf (ZenvarAudioProcessorEditor& editor)
{
    // The band strip is found as the child under point (200, 60) in editor coordinates.
    auto* strip = childAt<ZenvarMultiSlider> (editor, { 200, 60 });
    // A non-fatal EXPECT is used because gtest's fatal ASSERT can only sit in a void function; on
    // a miss the helper returns zeros so the caller's comparison fails instead of crashing.
    EXPECT_NE (strip, nullptr);
    return strip == nullptr ? std::array<float, 3> {} : std::array<float, 3> { strip->getValue (0), strip->getValue (1), strip->getValue (2) };
}

/** Drags thumb `k` of the editor's band strip `pixels` to the right and releases it. */
void dragThumb (ZenvarAudioProcessorEditor& editor, int k, float pixels)
{
    auto* strip = childAt<ZenvarMultiSlider> (editor, { 200, 60 });
    ASSERT_NE (strip, nullptr);
    // The thumb's pixel is its normalised value times the strip width, rounded; for example 0.25
    // on a 400-pixel strip gives x = 100.
    const auto x = std::round (strip->getValue (k) * (float) strip->getWidth());
    const auto y = (float) strip->getHeight() * 0.5f;

    SyntheticMouse mouse (*strip);
    mouse.press (x, y);
    // If the press did not catch thumb k, the helper stops here rather than drag a neighbouring
    // thumb.
    ASSERT_EQ (strip->getDraggedThumb(), k);
    // The drag goes in two steps, halfway and then the full distance, so the strip sees movement
    // between press and release.
    mouse.dragTo (x + pixels * 0.5f, y);
    mouse.dragTo (x + pixels, y);
    mouse.release();
}

void clickSelector (ZenvarAudioProcessorEditor& editor, int selectorNumber)
{
    // The selector number is 1-based, so selector n uses groupSelectors[n - 1]; the layout is
    // taken at the editor's width with a zoom factor of 1.
    const auto layout = EditorLayout::forWindow (editor.getWidth(), 1.0f);
    clickAt (editor, layout.groupSelectors[(size_t) selectorNumber - 1].getCentre());
}

bool isSelectorLit (ZenvarAudioProcessorEditor& editor, int selectorNumber)
{
    const auto layout = EditorLayout::forWindow (editor.getWidth(), 1.0f);
    auto* selector = childAt<juce::ToggleButton> (editor, layout.groupSelectors[(size_t) selectorNumber - 1].getCentre());
    // A point with no toggle button under it also counts as not lit.
    return selector != nullptr && selector->getToggleState();
}

/** The numbers (1 to 8) of the lit selectors, in order. */
std::vector<int> litSelectors (ZenvarAudioProcessorEditor& editor)
{
    std::vector<int> lit;

    for (int number = 1; number <= EditorLayout::numGroupSelectors; ++number)
        if (isSelectorLit (editor, number))
            lit.push_back (number);

    return lit;
}

/** Counts the clicks the editor's group selectors report to their listeners. */
struct SelectorClickCounter : public juce::Button::Listener
{
    explicit SelectorClickCounter (ZenvarAudioProcessorEditor& editorToWatch)
    {
        // Only the toggle buttons actually found at the selector centres are collected and
        // watched.
        const auto layout = EditorLayout::forWindow (editorToWatch.getWidth(), 1.0f);

        for (const auto& area : layout.groupSelectors)
            if (auto* selector = childAt<juce::ToggleButton> (editorToWatch, area.getCentre()))
                selectors.add (selector);

        for (auto* selector : selectors)
            selector->addListener (this);
    }

    ~SelectorClickCounter() override
    {
        // Listeners are removed from the same buttons, so the counter must be destroyed before the
        // editor.
        for (auto* selector : selectors)
            selector->removeListener (this);
    }

    void buttonClicked (juce::Button*) override { ++count; }

    juce::Array<juce::Button*> selectors;
    int count = 0;
};

class EditorLinkGroupTest : public testing::Test
{
protected:
    Instances instances;
    // Two instances are created in order; the tests rely on both starting in group 0.
    ZenvarAudioProcessor& first = instances.create();
    ZenvarAudioProcessor& second = instances.create();
    // The pool is reached through first and is used to check both instances' group membership.
    AudioProcessorPool& pool = *first.processorPool;
};
} // namespace

//==============================================================================
TEST_F (EditorLinkGroupTest, SelectorMovesTheInstanceIntoItsGroupAndAdoptsThatGroupsCrossovers)
{
    // Second moves alone into group 2 and takes its own crossovers there; selector 3 then maps to
    // group index 2, since selector n names group n - 1.
    second.moveToLinkGroup (2);
    hostAutomates (second, 0, 0.2f);
    hostAutomates (second, 1, 0.4f);
    hostAutomates (second, 2, 0.6f);
    // Band switches are recorded first, so the test can show that joining a group copies
    // crossovers and leaves the bands alone.
    const auto bandsBefore = getBandSwitches (first);

    auto editor = openEditor (first);
    clickSelector (*editor, 3);

    EXPECT_EQ (first.linkGroup.load(), 2);
    // The member already in the group comes first and the newcomer is appended after it.
    EXPECT_EQ (pool.getGroupMembers (2), (AudioProcessorPool::Group { &second, &first }));
    // Both instances began in group 0, so after first leaves it the group is empty.
    EXPECT_EQ (pool.getGroupSize (0), 0);
    EXPECT_EQ (crossoversOf (first), crossoversOf (second));
    EXPECT_EQ (getBandSwitches (first), bandsBefore);
    EXPECT_TRUE (isSelectorLit (*editor, 3));
    EXPECT_FALSE (isSelectorLit (*editor, 1));

    // The crossover values are copied at the click, but the thumbs only pick them up on the next
    // timer tick.
    editor->timerCallback();
    EXPECT_EQ (thumbsOf (*editor), crossoversOf (second));
}

TEST_F (EditorLinkGroupTest, SelectorIntoAnEmptyGroupKeepsTheCrossovers)
{
    // Selector 8 is group 7, which nobody is in, so first becomes its only member and keeps the
    // crossovers it had.
    const auto crossoversBefore = crossoversOf (first);
    auto editor = openEditor (first);

    clickSelector (*editor, 8);

    EXPECT_EQ (first.linkGroup.load(), 7);
    EXPECT_EQ (pool.getGroupMembers (7), AudioProcessorPool::Group { &first });
    EXPECT_EQ (crossoversOf (first), crossoversBefore);
}

TEST_F (EditorLinkGroupTest, LitSelectorClickedAgainChangesNothing)
{
    // The log is created after the editor opens, so events from opening are not counted; an empty
    // log then shows the click reported nothing to the host.
    auto editor = openEditor (first);
    const HostEventLog host (first);

    clickSelector (*editor, 1);

    EXPECT_EQ (first.linkGroup.load(), 0);
    EXPECT_EQ (pool.getGroupMembers (0), (AudioProcessorPool::Group { &first, &second }));
    EXPECT_TRUE (isSelectorLit (*editor, 1));
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorLinkGroupTest, ATickLightsTheSelectorOfTheGroupAStateLoadMovedTheInstanceTo)
{
    auto editor = openEditor (first);
    // The counter shows that the tick lights a selector by setting its toggle state, without
    // raising a click that listeners could act on.
    SelectorClickCounter clicks (*editor);
    // If any selector were missing from the counter, a click count of zero would prove nothing.
    ASSERT_EQ (clicks.selectors.size(), EditorLayout::numGroupSelectors);

    // The first argument of the state block is the link group, as the check on linkGroup below
    // confirms (4, shown as selector 5).
    const auto state = makeStateBlock (4, { 300.0f, 2000.0f, 8000.0f }, { 1.0f, 0.0f, 0.0f, 0.0f }, 1.0f);
    first.setStateInformation (state.getData(), (int) state.getSize());
    // Loading the state does not touch the selectors; only the tick does.
    EXPECT_EQ (litSelectors (*editor), std::vector<int> { 1 }) << "before the tick";

    editor->timerCallback();

    EXPECT_EQ (litSelectors (*editor), std::vector<int> { 5 });
    EXPECT_EQ (clicks.count, 0);
    EXPECT_EQ (first.linkGroup.load(), 4);
    EXPECT_EQ (pool.getGroupMembers (4), AudioProcessorPool::Group { &first });
    // Second stays behind, alone in group 0.
    EXPECT_EQ (pool.getGroupMembers (0), AudioProcessorPool::Group { &second });

    // Lit already: later ticks leave the selectors alone.
    editor->timerCallback();
    EXPECT_EQ (litSelectors (*editor), std::vector<int> { 5 });
    EXPECT_EQ (clicks.count, 0);
}

//==============================================================================
TEST (EditorLinkGroup, ThumbDragReachesTheGroupFromTheEditorOnlyWhileTheHostIsStopped)
{
    // Each pass builds fresh instances, so the playing case does not inherit pushes or values from
    // the stopped one.
    for (const auto hostIsPlaying : { false, true })
    {
        SCOPED_TRACE (hostIsPlaying ? "playing" : "stopped");
        Instances ownInstances;
        auto& dragged = ownInstances.create();
        auto& linked = ownInstances.create();
        auto& elsewhere = ownInstances.create();
        // A third instance sits in group 1, so the test can show that a drag in group 0 does not
        // reach other groups.
        elsewhere.moveToLinkGroup (1);

        const auto linkedBefore = crossoversOf (linked);
        const auto elsewhereBefore = crossoversOf (elsewhere);
        const auto bandsOfLinked = getBandSwitches (linked);
        auto editor = openEditor (dragged);
        const HostEventLog linkedHost (linked);
        // The push log is attached after the editor opens, so it records only pushes caused by the
        // drag.
        const PushLog pushLog (*dragged.processorPool);

        // The transport state is set before the drag because the push decision is made while
        // dragging.
        dragged.hostIsPlaying = hostIsPlaying;
        // A 60-pixel drag of thumb 0 is far enough to shove thumb 1, which the assertion below
        // relies on.
        dragThumb (*editor, 0, 60.0f);
        ASSERT_NE (dragged.getParameterValue (1), linkedBefore[1]) << "the drag should push the second thumb";

        // While the host plays, the audio callback passes the change on at its next block.
        EXPECT_EQ (crossoversOf (linked), hostIsPlaying ? linkedBefore : crossoversOf (dragged));
        EXPECT_EQ (crossoversOf (elsewhere), elsewhereBefore);
        EXPECT_EQ (getBandSwitches (linked), bandsOfLinked);

        // A pushed value is set plainly: the linked instance's host is not told.
        EXPECT_TRUE (linkedHost.events.empty());

        if (hostIsPlaying)
        {
            // While playing, the registry announces no pushes during the drag; the change is left
            // for the audio callback.
            EXPECT_TRUE (pushLog.pushes.empty());
        }
        else
        {
            ASSERT_FALSE (pushLog.pushes.empty());
            // The last push is crossover 0 going to the linked instance in group 0.
            EXPECT_EQ (pushLog.pushes.back(), (PushLog::Push { &linked, 0, 0 }));

            // Every push goes to the linked instance; none goes back to the dragged one or to the
            // instance in group 1.
            for (const auto& push : pushLog.pushes)
                EXPECT_EQ (push.receiver, &linked);
        }
    }
}

TEST_F (EditorLinkGroupTest, AutomationWhileStoppedIsSentAgainAndReachesTheGroup)
{
    auto editor = openEditor (first);
    const HostEventLog host (first);

    // The host's change of crossover 2 reaches second on the editor's tick and is reported back to
    // first's host as one change event.
    hostAutomates (first, 2, 0.7f);
    editor->timerCallback();

    EXPECT_EQ (host.events, (std::vector<HostEventLog::Event> { { HostEventLog::Kind::change, 2, 0.7f } }));
    EXPECT_EQ (second.getParameterValue (2), 0.7f);
}

TEST_F (EditorLinkGroupTest, BandClicksStayWithTheirInstance)
{
    const auto bandsOfSecond = getBandSwitches (second);
    auto editor = openEditor (first);
    auto* strip = childAt<ZenvarMultiSlider> (*editor, { 200, 60 });
    ASSERT_NE (strip, nullptr);

    for (int band = 0; band < zenvar::numBands; ++band)
        clickAt (*editor, strip->getBandArea (band).getCentre() + strip->getPosition());

    EXPECT_EQ (getBandSwitches (first), (std::vector<int> { 0, 1, 1, 1 }));
    EXPECT_EQ (getBandSwitches (second), bandsOfSecond);
}

//==============================================================================
TEST_F (EditorLinkGroupTest, SeveralEditorsOfOneGroupStayInStep)
{
    // Third is created later than the fixture's two instances, and the test treats all three as
    // one group.
    auto& third = instances.create();
    auto firstEditor = openEditor (first);
    auto secondEditor = openEditor (second);
    auto thirdEditor = openEditor (third);
    const HostEventLog secondHost (second);

    // Two drags in the first editor, with thumb 1 moving right by 80 pixels and thumb 2 moving
    // left by 40.
    dragThumb (*firstEditor, 1, 80.0f);
    dragThumb (*firstEditor, 2, -40.0f);
    const auto dragged = crossoversOf (first);

    // Two rounds of ticks run in the order second, third, first, so the dragging editor ticks last
    // in each round.
    for (int tick = 0; tick < 2; ++tick)
    {
        secondEditor->timerCallback();
        thirdEditor->timerCallback();
        firstEditor->timerCallback();
    }

    for (auto* processor : { &second, &third })
        EXPECT_EQ (crossoversOf (*processor), dragged);

    for (auto* editor : { firstEditor.get(), secondEditor.get(), thirdEditor.get() })
        EXPECT_EQ (thumbsOf (*editor), dragged);

    // Each editor tells its own host about values that arrived from the group, once.
    EXPECT_EQ (secondHost.forParameter (1).size(), 1u);
    EXPECT_EQ (secondHost.forParameter (2).size(), 1u);

    // Settled: another round of ticks changes nothing anywhere.
    const auto eventsSoFar = secondHost.events.size();
    secondEditor->timerCallback();
    thirdEditor->timerCallback();
    firstEditor->timerCallback();
    EXPECT_EQ (secondHost.events.size(), eventsSoFar);
}
