#pragma once

#include <juce_core/juce_core.h>

// The LV2 headers' inline functions trip warnings of ours (GCC's -Wparentheses, Clang's
// -Wzero-as-null-pointer-constant and -Wcast-align); they are the framework's, not ours to mend.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses", "-Wzero-as-null-pointer-constant", "-Wcast-align")
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zenvar::test
{

/** The built LV2 bundle as a small LV2 host sees it: a lilv world holding the bundle and the LV2
    vocabularies, a URID map, and the features every instance is given. The plug-in's
    parameters are found the way hosts find them, through its patch:writable properties. */
class Lv2World
{
public:
    Lv2World();
    ~Lv2World();

    /** The plug-in with the built bundle's URI, or null if lilv did not find it. */
    const LilvPlugin* getPlugin() const noexcept { return plugin; }
    LilvWorld* getWorld() const noexcept { return world; }

    /** The URI of the parameter whose rdfs:label is `name`, or an empty string. */
    std::string getParameterUri (const std::string& name) const;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    const LV2_Feature* const* getFeatures() const noexcept { return featureList.data(); }
    const LV2_URID_Map* getMapFeature() const noexcept { return &mapFeature; }

    static constexpr int maxBlockLength = 512;

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::map<std::string, LV2_URID> uris;
    std::vector<std::string> urisById { "" };
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;
    int32_t blockLength = maxBlockLength;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2World)
};

} // namespace zenvar::test
