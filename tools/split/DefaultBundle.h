#pragma once

#include <juce_core/juce_core.h>

namespace zenvar::split
{

/** The Zenvar.vst3 bundle zenvar-split loads when no --plugin is given. The program looks relative
    to its own file first, so each way it is shipped finds the bundle shipped with it, and no
    absolute folder is compiled in:
      1. beside the program: the unpacked Linux archive and the Windows zip;
      2. the bundle of the build that made the program (build/tools -> build/plugin/...);
      3. PREFIX/lib/vst3 for a program in PREFIX/bin: the .deb (/usr/bin, /usr/lib/vst3), /usr/local;
    then the folders VST3 hosts scan: ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3 on Linux,
    %CommonProgramFiles%\VST3 on Windows, where the installer puts it. */
class DefaultBundle
{
public:
    /** Every place looked at, in order, for the program at `program`. [any thread] */
    static juce::Array<juce::File> getCandidates (const juce::File& program);

    /** The first candidate that is a folder, or an empty string when there is none. [any thread] */
    static juce::String find (const juce::File& program);

    /** find() for this running program. [any thread] */
    static juce::String findForThisProgram();
};

} // namespace zenvar::split
