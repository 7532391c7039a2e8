// zenvar-split: splits audio files (one, several, or a folder's) into their four bands with the
// plug-in's own engine.

#include "tools/split/CommandLine.h"
#include "tools/split/Failure.h"
#include "tools/split/Interruption.h"
#include "tools/split/Job.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    using namespace zenvar::split;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = CommandLine::parse (arguments);

    if (! parsed.succeeded())
    {
        std::cerr << "zenvar-split: " << parsed.errorMessage << std::endl;
        return Failure::badArguments;
    }

    // The response plot draws text, which needs the framework's graphics set up.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const Interruption interruption;

    try
    {
        return Job (parsed.options).run();
    }
    catch (const Failure& failure)
    {
        std::cerr << "zenvar-split: " << failure.what() << std::endl;
        return failure.getExitStatus();
    }
}
