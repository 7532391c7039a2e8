#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::tools
{

/** Walks a program's arguments one at a time and hands out option values, written either as
    "--name value" or as "--name=value". Every program in tools/ reads its command line with it
    and treats "-h" and "--help" alike. [main thread]
*/
class ArgumentCursor
{
public:
    /** Walks `args`, which must outlive the cursor (the arguments after the program's name). */
    explicit ArgumentCursor (const juce::StringArray& args);

    /** Moves to the next argument; false when there is none. */
    bool next();

    /** The current argument, without a value attached to it with "=". */
    const juce::String& getName() const noexcept { return name; }

    /** True when the current argument asks for the program's usage: "-h" or "--help". */
    bool isHelp() const noexcept { return name == "-h" || name == "--help"; }

    /** True when the current argument looks like an option ("-x", "--name") rather than a
        value or a path; a lone "-" is not one. */
    bool isOption() const noexcept { return name.startsWith ("-") && name != "-"; }

    /** True when the current option came with "=value". */
    bool hasValueAttached() const noexcept { return hasInlineValue; }

    /** The current option's value: the part after "=", or else the next argument, which is then
        used up. False when the command line ends first. */
    bool takeValue (juce::String& value);

private:
    const juce::StringArray& arguments;
    int index = -1;
    juce::String name, inlineValue;
    bool hasInlineValue = false;
};

} // namespace zenvar::tools
