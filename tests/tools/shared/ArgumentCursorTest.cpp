// How every program in tools/ walks its command line.

#include "tools/shared/ArgumentCursor.h"

#include <gtest/gtest.h>

using zenvar::tools::ArgumentCursor;

namespace
{
/** What the cursor made of a command line: each argument as "name", "name=value" where it took a
    value, with "(help)" or "(option)" where it says the argument is one. */
juce::StringArray walk (const juce::StringArray& arguments, const juce::StringArray& optionsWithValues)
{
    ArgumentCursor cursor (arguments);
    juce::StringArray seen;

    while (cursor.next())
    {
        auto entry = cursor.getName();
        juce::String value;

        if (optionsWithValues.contains (cursor.getName()))
            entry << (cursor.takeValue (value) ? "=" + value : "=(missing)");

        if (cursor.isHelp())
            entry << " (help)";
        else if (cursor.isOption())
            entry << " (option)";

        seen.add (entry);
    }

    return seen;
}
} // namespace

TEST (ArgumentCursor, HandsOutValuesInEitherFormAndTellsOptionsFromPaths)
{
    const struct
    {
        juce::StringArray arguments;
        juce::StringArray expected;
    } cases[] = {
        { { "--out", "bands", "mix.wav" }, { "--out=bands (option)", "mix.wav" } },
        { { "--out=bands", "mix.wav" }, { "--out=bands (option)", "mix.wav" } },
        { { "--out=a=b" }, { "--out=a=b (option)" } },
        { { "--out=" }, { "--out= (option)" } },
        { { "mix.wav", "--out" }, { "mix.wav", "--out=(missing) (option)" } },
        { { "-h", "--help", "-", "--check" }, { "-h (help)", "--help (help)", "-", "--check (option)" } },
        { { "--out", "--check" }, { "--out=--check (option)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        EXPECT_EQ (walk (c.arguments, { "--out" }), c.expected);
    }
}
