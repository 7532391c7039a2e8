/* A stand-in for the framework's module header: the JUCE fixes read the version from it.

  BEGIN_JUCE_MODULE_DECLARATION
   ID:               juce_core
   version:          7.0.6
  END_JUCE_MODULE_DECLARATION
*/
