// What a host reads from the bundle's exported factory before it creates anything: vendor,
// classes, their IDs, categories and versions, compared byte for byte.

#include "support/BundleFactory.h"
#include "support/StateStream.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>
#include <iterator>

// From JUCE 7.0.6 on, the framework's factory publishes a third class, the compatibility class
// hosts ask about replaced plug-ins, and the classes carry the VST3 SDK version 3.7.8. JUCE 7.0.5
// publishes the processor and its controller only, with SDK version 3.7.2.
#if JUCE_VERSION >= 0x070006
 #define ZENVAR_FRAMEWORK_PUBLISHES_COMPATIBILITY_CLASS 1
 #include <pluginterfaces/base/iplugincompatibility.h>
#else
 #define ZENVAR_FRAMEWORK_PUBLISHES_COMPATIBILITY_CLASS 0
#endif

namespace
{
using Steinberg::IPluginFactory;
using Steinberg::IPluginFactory2;
using Steinberg::PClassInfo;
using Steinberg::PClassInfo2;
using Steinberg::PFactoryInfo;

/** A class ID in 32 hexadecimal digits as the VST3 SDK writes it (FUID::toString), the form hosts
    store. On Windows the SDK keeps the 16 bytes in the order of a COM GUID, whose first eight
    bytes are three little-endian numbers, so there the raw bytes differ from the written form. */
std::string hexOf (const Steinberg::TUID id)
{
    char text[33] = {};
    Steinberg::FUID::fromTUID (id).toString (text);
    return text;
}

class BundleFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isOpen()) << bundle.getError();
        factory = &bundle.getFactory();
    }

    zenvar::test::BundleFactory bundle;
    IPluginFactory* factory = nullptr;
};
} // namespace

TEST_F (BundleFactoryTest, FactoryNamesTheVendor)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);

    EXPECT_STREQ (info.vendor, "Vantorell");
    EXPECT_STREQ (info.url, "https://www.vantorell.com");
    EXPECT_STREQ (info.email, "support@vantorell.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (BundleFactoryTest, ClassesCarryTheirIdentityByteForByte)
{
    struct Expected
    {
        const char* category;
        const char* subCategories;
        const char* classID;
    };

    const Expected expected[] = {
        { "Audio Module Class", "Fx", "5653545A7661727A656E766172000000" },
        { "Component Controller Class", "Fx", "5653455A7661727A656E766172000000" },
       #if ZENVAR_FRAMEWORK_PUBLISHES_COMPATIBILITY_CLASS
        { "Plugin Compatibility Class", "", "ABCDEF01C0DEF00D5674726C5A766172" },
       #endif
    };

   #if ZENVAR_FRAMEWORK_PUBLISHES_COMPATIBILITY_CLASS
    const char* sdkVersion = "VST 3.7.8";
   #else
    const char* sdkVersion = "VST 3.7.2";
   #endif

    // The count also proves the compatibility class absent where the framework has none.
    const auto numClasses = (int) std::size (expected);
    ASSERT_EQ (factory->countClasses(), numClasses);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);

    for (int index = 0; index < numClasses; ++index)
    {
        SCOPED_TRACE (expected[index].category);

        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), Steinberg::kResultOk);

        EXPECT_EQ (hexOf (info.cid), expected[index].classID);
        EXPECT_STREQ (info.category, expected[index].category);
        EXPECT_STREQ (info.name, "Zenvar");
        EXPECT_STREQ (info.vendor, "Vantorell");
        EXPECT_STREQ (info.version, ZENVAR_PROJECT_VERSION);
        EXPECT_STREQ (info.subCategories, expected[index].subCategories);
        EXPECT_STREQ (info.sdkVersion, sdkVersion);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
    }

    factory2->release();
}

#if ZENVAR_FRAMEWORK_PUBLISHES_COMPATIBILITY_CLASS
TEST_F (BundleFactoryTest, CompatibilityClassNamesNoReplacedPlugIns)
{
    PClassInfo info;
    ASSERT_EQ (factory->getClassInfo (2, &info), Steinberg::kResultOk);
    ASSERT_STREQ (info.category, "Plugin Compatibility Class");

    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (info.cid, Steinberg::IPluginCompatibility_iid, &object), Steinberg::kResultOk);
    ASSERT_NE (object, nullptr);
    auto* compatibility = static_cast<Steinberg::IPluginCompatibility*> (object);

    // The answer is written as JSON: a list of {"New": class, "Old": [classes]} entries, one per
    // plug-in this one replaces. The processor declares no VST3 client extensions, so none.
    auto* stream = new zenvar::test::StateStream();
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream), Steinberg::kResultOk);
    const auto answer = stream->getBytes().toString();
    stream->release();
    compatibility->release();

    const auto parsed = juce::JSON::parse (answer);
    ASSERT_TRUE (parsed.isArray()) << answer;
    EXPECT_EQ (parsed.size(), 0) << answer;
}
#endif
