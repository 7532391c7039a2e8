#pragma once

#include <clap/clap.h>

#include <string>

namespace zenvar::test
{

/** A CLAP plug-in binary loaded the way a CLAP host loads one: opened with the system's loader,
    its exported `clap_entry` initialised with the binary's path, and its plug-in factory fetched.
    Destruction deinitialises the entry and unloads the binary, as a host does when it lets a
    plug-in go. [main thread] */
class ClapModule
{
public:
    explicit ClapModule (const std::string& binaryPath);
    ~ClapModule();

    /** True when the binary loaded, its entry initialised and it offered a plug-in factory. */
    bool isLoaded() const noexcept { return factory != nullptr; }

    /** What went wrong when `isLoaded` is false, in words. */
    const std::string& getLoadError() const noexcept { return loadError; }

    const clap_plugin_entry* getEntry() const noexcept { return entry; }
    const clap_plugin_factory* getFactory() const noexcept { return factory; }

    /** The Zenvar.clap of this build, loaded once for the whole test run: loaded before the first
        test and unloaded after the last, so the unload itself is part of the run. */
    static ClapModule& getBuilt();

private:
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    bool entryInitialised = false;
    const clap_plugin_factory* factory = nullptr;
    std::string loadError;

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;
};

} // namespace zenvar::test
