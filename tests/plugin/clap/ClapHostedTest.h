#pragma once

#include "ClapModule.h"
#include "ClapPluginInstance.h"
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zenvar::test
{

/** Base of the CLAP suites: instances of the built Zenvar.clap, each with a host of its own as in
    a DAW. They are destroyed newest first at the end of each test, so every test starts with no
    instance alive (and link group 0 empty). A test fails if the plug-in's CLAP layer complained
    about a host: these hosts keep the rules, so a complaint is a fault on one side or the other. */
class ClapHostedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ClapModule::getBuilt().isLoaded()) << ClapModule::getBuilt().getLoadError();
    }

    void TearDown() override
    {
        while (! instances.empty())
            instances.pop_back();

        for (const auto& host : hosts)
            EXPECT_EQ (host->describeComplaints(), "");

        hosts.clear();
    }

    /** A new instance with a new host; null (with a test failure) if the plug-in refused. */
    ClapPluginInstance* createInstance (bool offerTimerSupport = true)
    {
        hosts.push_back (std::make_unique<ClapTestHost> (offerTimerSupport));
        instances.push_back (std::make_unique<ClapPluginInstance> (ClapModule::getBuilt(), *hosts.back()));

        if (! instances.back()->isValid())
        {
            ADD_FAILURE() << "the factory made no initialised instance";
            return nullptr;
        }

        return instances.back().get();
    }

    /** The host of the instance created `index`-th in this test (0 for the first). */
    ClapTestHost& getHost (size_t index) { return *hosts.at (index); }

    /** Destroys one instance before the end of the test, as closing a track does. */
    void destroyInstance (ClapPluginInstance* instance)
    {
        for (auto& owned : instances)
            if (owned.get() == instance)
                owned.reset();
    }

private:
    std::vector<std::unique_ptr<ClapTestHost>> hosts;
    std::vector<std::unique_ptr<ClapPluginInstance>> instances;
};

} // namespace zenvar::test
