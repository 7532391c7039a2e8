/*
 * Drives the scripted steps from a 20 ms timer inside the message loop. On each tick it either
 * keeps waiting on the current step's condition or starts the next step. The session stops the
 * loop once every step has finished or one has timed out, and run then returns the failed step's
 * name.
 */
#include "programs/window-check/ScriptedSession.h"

namespace zenvar::windowcheck
{

namespace
{
constexpr int tickMilliseconds = 20;
constexpr int ticksBetweenWaitingCalls = 10;
} // namespace

ScriptedSession::ScriptedSession (int stepTimeoutMilliseconds)
    : stepTimeout ((juce::uint32) juce::jmax (0, stepTimeoutMilliseconds))
{
}

ScriptedSession::~ScriptedSession() = default;

void ScriptedSession::addStep (juce::String name, std::function<void()> action, std::function<bool()> isDone)
{
    steps.push_back ({ std::move (name), std::move (action), std::move (isDone) });
}

juce::String ScriptedSession::run()
{
    startTimer (tickMilliseconds);
    juce::MessageManager::getInstance()->runDispatchLoop();
    return failedStep;
}

void ScriptedSession::timerCallback()
{
    // The step at nextStep - 1 is the one whose action ran last. At 20 ms a tick and 10 ticks
    // between calls, whileWaiting runs about every 200 ms. ticksWaited is never reset, so it
    // counts across all steps.
    if (nextStep > 0 && ! steps[nextStep - 1].isDone())
    {
        // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
        // between the start and now.
        if (juce::Time::getMillisecondCounter() - stepStartTime > stepTimeout)
            finish (steps[nextStep - 1].name);
        else if (++ticksWaited % ticksBetweenWaitingCalls == 0 && whileWaiting != nullptr)
            whileWaiting();

        return;
    }

    if (nextStep == steps.size())
    {
        finish ({});
        return;
    }

    if (onStepStarted != nullptr)
        onStepStarted (steps[nextStep].name);

    stepStartTime = juce::Time::getMillisecondCounter();
    // The index moves past the step before its action runs, so on the next tick this step's isDone
    // is asked. If it already holds, the following step starts on that tick.
    steps[nextStep++].action();
}

void ScriptedSession::finish (const juce::String& failedStepName)
{
    stopTimer();
    // The name is stored before the loop stops, so run returns it once runDispatchLoop comes back.
    failedStep = failedStepName;
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

} // namespace zenvar::windowcheck
