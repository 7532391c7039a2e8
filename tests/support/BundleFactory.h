#pragma once

// The built bundle's binary opened the way a VST3 host opens it: the library loaded, its module
// entry called and its exported factory taken.

#include "support/BuiltBundle.h"
#include "support/BundleComponent.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <memory>

namespace zenvar::test
{

/** Opens the bundle this build made; `getError` says what went wrong when `isOpen` is false. The
    module exit runs when it is destroyed, after everything it created has been released. */
class BundleFactory
{
public:
    BundleFactory()
    {
        const auto binary = getBuiltBundleBinary().getFullPathName();

        if (! library.open (binary))
        {
            error = "cannot load " + binary;
            return;
        }

        if (! enterModule())
        {
            error = juce::String (moduleEntryName) + " is missing or failed";
            return;
        }

        enteredModule = true;

        using GetFactory = Steinberg::IPluginFactory* (*) ();
        auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            error = "GetPluginFactory is missing or returned nothing";
    }

    ~BundleFactory()
    {
        if (factory != nullptr)
            factory->release();

        using ModuleExit = bool (*)();

        if (enteredModule)
            if (auto moduleExit = reinterpret_cast<ModuleExit> (library.getFunction (moduleExitName)))
                moduleExit();
    }

    bool isOpen() const noexcept { return factory != nullptr; }
    const juce::String& getError() const noexcept { return error; }

    /** The loaded binary's handle from the system's loader (a HMODULE on Windows). */
    void* getNativeHandle() const noexcept { return library.getNativeHandle(); }

    /** The factory the bundle exports; valid while this object lives. */
    Steinberg::IPluginFactory& getFactory() const noexcept { return *factory; }

    /** A fresh component with its controller, as a host creates one instance of the plug-in. */
    std::unique_ptr<BundleComponent> createComponent() const { return std::make_unique<BundleComponent> (*factory); }

private:
    // The module entry and exit each platform's VST3 hosts call: Windows' takes no argument.
   #if JUCE_WINDOWS
    static constexpr const char* moduleEntryName = "InitDll";
    static constexpr const char* moduleExitName = "ExitDll";

    bool enterModule()
    {
        using ModuleEntry = bool (*)();
        auto moduleEntry = reinterpret_cast<ModuleEntry> (library.getFunction (moduleEntryName));
        return moduleEntry != nullptr && moduleEntry();
    }
   #else
    static constexpr const char* moduleEntryName = "ModuleEntry";
    static constexpr const char* moduleExitName = "ModuleExit";

    bool enterModule()
    {
        using ModuleEntry = bool (*) (void*);
        auto moduleEntry = reinterpret_cast<ModuleEntry> (library.getFunction (moduleEntryName));
        return moduleEntry != nullptr && moduleEntry (library.getNativeHandle());
    }
   #endif

    juce::DynamicLibrary library;
    Steinberg::IPluginFactory* factory = nullptr;
    bool enteredModule = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (BundleFactory)
};

} // namespace zenvar::test
