/*
 * Loads a CLAP binary through the platform's dynamic loader, finds its exported clap_entry, checks
 * its CLAP version, initialises it and fetches the plug-in factory, recording in loadError a
 * message for the first step that fails. A gtest global environment constructs one such module
 * before the first test and destroys it after the last, and getBuilt hands that module to every
 * test. The path is the environment variable's value when it is set and not empty, otherwise the
 * build's own output. The destructor undoes only the steps that succeeded.
 */
#include "ClapModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace zenvar::test
{

namespace
{
void* openLibrary (const std::string& path)
{
#if defined(_WIN32)
    return LoadLibraryA (path.c_str());
#else
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with a loader
    // message; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    return dlopen (path.c_str(), RTLD_LOCAL | RTLD_NOW);
#endif
}

void* findSymbol (void* library, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
#else
    return dlsym (library, name);
#endif
}

void closeLibrary (void* library)
{
#if defined(_WIN32)
    FreeLibrary (static_cast<HMODULE> (library));
#else
    dlclose (library);
#endif
}

std::string describeLoaderError()
{
#if defined(_WIN32)
    return "error " + std::to_string (GetLastError());
#else
    // dlerror gives null when no error has been recorded since its last call.
    const auto* message = dlerror();
    return message != nullptr ? message : "unknown error";
#endif
}

/** The Zenvar.clap the tests load: the one this build made, or an installed copy named by
    ZENVAR_TEST_CLAP_FILE (the release package tests point it at the installed file). */
std::string getModulePath()
{
    const auto* installed = std::getenv ("ZENVAR_TEST_CLAP_FILE");
    // An empty value counts as unset.
    return installed != nullptr && *installed != 0 ? installed : ZENVAR_CLAP_BINARY_PATH;
}

/** Loads the module before the first test and unloads it after the last. */
class BuiltModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { module = std::make_unique<ClapModule> (getModulePath()); }
    void TearDown() override { module.reset(); }

    std::unique_ptr<ClapModule> module;
};

// Registered during static initialisation, so gtest owns and deletes the environment; the pointer
// is kept only to reach its module.
auto* const builtModuleEnvironment = static_cast<BuiltModuleEnvironment*> (
    ::testing::AddGlobalTestEnvironment (new BuiltModuleEnvironment));
} // namespace

ClapModule::ClapModule (const std::string& binaryPath)
{
    library = openLibrary (binaryPath);

    if (library == nullptr)
    {
        loadError = "cannot load " + binaryPath + ": " + describeLoaderError();
        return;
    }

    // clap_entry is an exported struct, not a function, so its address is cast straight to the
    // entry type.
    entry = static_cast<const clap_plugin_entry*> (findSymbol (library, "clap_entry"));

    if (entry == nullptr)
    {
        loadError = binaryPath + " exports no clap_entry";
        return;
    }

    if (! clap_version_is_compatible (entry->clap_version))
    {
        loadError = "clap_entry of an incompatible CLAP version";
        return;
    }

    // Remembered so the destructor calls deinit exactly when init succeeded.
    entryInitialised = entry->init (binaryPath.c_str());

    if (! entryInitialised)
    {
        loadError = "clap_entry.init failed";
        return;
    }

    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
        loadError = "clap_entry offers no plug-in factory";
}

ClapModule::~ClapModule()
{
    // deinit runs before the library closes, because the entry's code lives inside that library.
    if (entryInitialised)
        entry->deinit();

    if (library != nullptr)
        closeLibrary (library);
}

ClapModule& ClapModule::getBuilt()
{
    // Valid only between the environment's SetUp and TearDown, while the module pointer is set.
    return *builtModuleEnvironment->module;
}

} // namespace zenvar::test
