/*
 * Builds the host side shared by every instance. It creates a lilv world that loads only the built
 * bundle's parent folder and the system LV2 folder, and finds the plug-in by its URI. It keeps a
 * URID map in two containers, a string-to-id map and an id-indexed list. It also builds the
 * null-terminated feature array handed to instantiation and to the state calls. Those features
 * point at members of this object, so it must outlive every instance built on it.
 */
#include "Lv2World.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>

#include <cstring>

namespace zenvar::test
{
namespace
{
// Gives an empty string for a null or non-string node, so a missing label never matches a
// non-empty name.
std::string getStringOf (const LilvNode* node)
{
    return node != nullptr && lilv_node_is_string (node) ? lilv_node_as_string (node) : "";
}
} // namespace

//==============================================================================
Lv2World::Lv2World()
    : world (lilv_world_new())
{
    // The LV2 vocabularies in /usr/lib/lv2 and the built bundle, nothing else.
    const auto path = std::string (ZENVAR_LV2_BUNDLE_PATH) + "/..:/usr/lib/lv2";
    // The path is a colon-separated list of folders.
    auto* pathNode = lilv_new_string (world, path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
    lilv_node_free (pathNode);
    lilv_world_load_all (world);

    auto* uri = lilv_new_uri (world, ZENVAR_LV2_URI);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);

    // lilv reads a plug-in's data files only when asked; the parameters are in them.
    if (plugin != nullptr)
        lilv_world_load_resource (world, uri);

    lilv_node_free (uri);

    // Both features pass this object as the handle, and the capture-free lambdas convert to the C
    // function pointers LV2 expects.
    mapFeature = { this, [] (LV2_URID_Map_Handle handle, const char* text)
                   { return static_cast<Lv2World*> (handle)->map (text); } };
    unmapFeature = { this, [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
                     { return static_cast<Lv2World*> (handle)->unmap (urid); } };

    // One option tells the plug-in its maximum block length by pointing at blockLength (512), and
    // the all-null entry ends the list.
    options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    // boundedBlockLength promises that no run exceeds that maximum, which Lv2Instance::run keeps
    // by splitting buffers.
    features = { { LV2_URID__map, &mapFeature },
                 { LV2_URID__unmap, &unmapFeature },
                 { LV2_OPTIONS__options, options.data() },
                 { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

    // Pointers are taken only once features is complete, so no reallocation can move them. The
    // trailing null ends the list as LV2 requires.
    for (auto& feature : features)
        featureList.push_back (&feature);

    featureList.push_back (nullptr);
}

Lv2World::~Lv2World()
{
    lilv_world_free (world);
}

// Looks up every object of the plug-in's patch:writable statements and compares each one's
// rdfs:label with the name. If several share a label, the last one found wins. No plug-in or no
// match gives an empty string.
std::string Lv2World::getParameterUri (const std::string& name) const
{
    if (plugin == nullptr)
        return {};

    auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* parameters = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr);
    std::string found;

    LILV_FOREACH (nodes, i, parameters)
    {
        const auto* parameter = lilv_nodes_get (parameters, i);
        auto* text = lilv_world_get (world, parameter, label, nullptr);

        if (getStringOf (text) == name)
            found = lilv_node_as_uri (parameter);

        lilv_node_free (text);
    }

    lilv_nodes_free (parameters);
    lilv_node_free (label);
    lilv_node_free (writable);
    return found;
}

// A URID is an index into urisById. The initial empty entry takes index 0, so the first URI mapped
// gets 1. For example, mapping A, then B, then A gives 1, 2, 1.
LV2_URID Lv2World::map (const char* uri)
{
    if (const auto known = uris.find (uri); known != uris.end())
        return known->second;

    urisById.push_back (uri);
    return uris[uri] = (LV2_URID) (urisById.size() - 1);
}

const char* Lv2World::unmap (LV2_URID urid) const
{
    // 0 and any id beyond the list give null.
    return urid > 0 && urid < urisById.size() ? urisById[urid].c_str() : nullptr;
}

} // namespace zenvar::test
