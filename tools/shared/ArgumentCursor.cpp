/*
 * Walks the argument list with an index that starts at -1, so the first next() lands on argument
 * 0. Each step splits a "--name=value" argument into its name and value, and takeValue() returns
 * that value or consumes the following argument.
 */
#include "tools/shared/ArgumentCursor.h"

namespace zenvar::tools
{

ArgumentCursor::ArgumentCursor (const juce::StringArray& args)
    : arguments (args)
{
}

bool ArgumentCursor::next()
{
    if (++index >= arguments.size())
        return false;

    const auto& argument = arguments[index];
    // Only "--" arguments are split, at the first "=": "--a=b=c" gives name "--a" and value "b=c",
    // while "-x=1" stays whole as its name.
    hasInlineValue = argument.startsWith ("--") && argument.contains ("=");
    name = hasInlineValue ? argument.upToFirstOccurrenceOf ("=", false, false) : argument;
    inlineValue = hasInlineValue ? argument.fromFirstOccurrenceOf ("=", false, false) : juce::String();
    return true;
}

bool ArgumentCursor::takeValue (juce::String& value)
{
    if (hasInlineValue)
    {
        value = inlineValue;
        return true;
    }

    // Only the inline case leaves the index alone; otherwise the value is consumed, so the
    // following next() skips it.
    if (index + 1 >= arguments.size())
        return false;

    value = arguments[++index];
    return true;
}

} // namespace zenvar::tools
