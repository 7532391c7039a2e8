// libFuzzer target: arbitrary bytes as the saved state a host hands the built bundle. The bundle
// is loaded once through its exported factory; each input goes to a fresh component's setState and
// then to its controller's setComponentState, as a host restoring a project does. Afterwards:
//   - a refused state (kResultFalse) has left the instance saving exactly what it saved before;
//   - a loaded state (kResultTrue) has left every parameter finite and within 0..1, and what the
//     instance saves then is a state another fresh instance loads;
//   - setState answers nothing else.
// Crashes, sanitizer reports, allocations beyond the fuzzer's limit and hangs are findings too.

#include "support/BundleFactory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace zenvar::test;

namespace
{
/** The loaded bundle, and one instance kept alive for the whole run, as in a host's project: the
    bundle's message thread then lives as long as the run, not one input. */
struct FuzzHost
{
    BundleFactory bundle;
    std::unique_ptr<BundleComponent> resident;
};

FuzzHost* host = nullptr;

/** A broken promise is a crash as far as the fuzzer is concerned: it keeps the input. */
void require (bool condition, const char* promise)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken after setState: %s\n", promise);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Saved states need no window system, and the bundle connects to none without a display.
    unsetenv ("DISPLAY");

    host = new FuzzHost();

    if (! host->bundle.isOpen())
    {
        std::fprintf (stderr, "%s\n", host->bundle.getError().toRawUTF8());
        std::exit (1);
    }

    host->resident = host->bundle.createComponent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    auto instance = host->bundle.createComponent();
    require (instance->isValid(), "the factory makes a connected component and controller");

    const auto savedBefore = instance->getState();
    const auto result = instance->setState (bytes);
    instance->setComponentState (bytes);
    const auto savedAfter = instance->getState();

    for (auto value : instance->getParameterValues())
        require (std::isfinite (value) && value >= 0.0 && value <= 1.0, "every parameter finite and within 0..1");

    require (result == Steinberg::kResultTrue || result == Steinberg::kResultFalse, "setState answers kResultTrue or kResultFalse");

    if (result == Steinberg::kResultFalse)
    {
        require (savedAfter == savedBefore, "a refused state leaves the instance saving what it saved before");
    }
    else
    {
        auto second = host->bundle.createComponent();
        require (second->setState (savedAfter) == Steinberg::kResultTrue, "what a loaded instance saves is a state another one loads");
    }

    return 0;
}
