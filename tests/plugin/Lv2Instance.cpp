/*
 * Runs one plug-in instance the way an LV2 host does, on top of the shared Lv2World. The
 * constructor instantiates the plug-in through lilv, connects four audio buffers, two atom
 * sequences and three control floats by port symbol, and then activates it. Each run() call splits
 * the buffer into blocks. For each block it forges any queued messages into the input sequence,
 * resets the output sequence's capacity, copies audio in, runs the plug-in, copies audio out and
 * parses the plug-in's patch:Set replies into the reported map. saveState and restoreState go
 * through the plug-in's state interface with capture-free callbacks that reach the world and the
 * State map through a small struct passed as the handle.
 */
#include "Lv2Instance.h"

#include "engine/parameters/CrossoverParameters.h"

#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cstring>

namespace zenvar::test
{
namespace
{
// Byte capacity of each atom sequence. The vectors hold LV2_Atom_Event (16 bytes), so 32768 bytes
// is 2048 elements, and the vector spans exactly the byte count given to the forge and the output
// header.
constexpr size_t atomBufferBytes = 32768;
} // namespace

// The sequence buffers are sized before any check. If the world has no plug-in or lilv fails to
// instantiate, instance stays null and isValid() reports false.
Lv2Instance::Lv2Instance (Lv2World& worldToUse, double sampleRate)
    : world (worldToUse)
    , inputSequence (atomBufferBytes / sizeof (LV2_Atom_Event))
    , outputSequence (atomBufferBytes / sizeof (LV2_Atom_Event))
{
    if (world.getPlugin() == nullptr)
        return;

    instance = lilv_plugin_instantiate (world.getPlugin(), sampleRate, world.getFeatures());

    if (instance == nullptr)
        return;

    // The forge writes type URIDs through the world's map. const_cast is only there because
    // lv2_atom_forge_init takes a non-const map pointer.
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (world.getMapFeature()));

    // Finds a port by symbol and connects it to host memory. An unknown symbol asserts in debug
    // builds and is otherwise skipped, which leaves that port unconnected.
    const auto connect = [this] (const char* symbol, void* data)
    {
        auto* symbolNode = lilv_new_string (world.getWorld(), symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (world.getPlugin(), symbolNode);
        lilv_node_free (symbolNode);
        jassert (port != nullptr);

        if (port != nullptr)
            lilv_instance_connect_port (instance, lilv_port_get_index (world.getPlugin(), port), data);
    };

    // Order matters: audio[0] and audio[1] are inputs and audio[2] and audio[3] are outputs, which
    // run() relies on when copying.
    const char* audioSymbols[] { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

    for (int i = 0; i < 4; ++i)
    {
        // Each buffer holds maxBlockLength samples, the most run() passes to the plug-in in one
        // call.
        audio[i].resize (Lv2World::maxBlockLength);
        connect (audioSymbols[i], audio[i].data());
    }

    connect ("in", inputSequence.data());
    connect ("out", outputSequence.data());
    // Control ports point at members, so setEnabled() takes effect at the next run without
    // reconnecting.
    connect ("latency", &latency);
    connect ("freeWheeling", &freeWheeling);
    connect ("enabled", &enabled);
    // Activation comes only after every port is connected.
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    // Deactivation must come before freeing, and both happen only if instantiation succeeded.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

LV2_Handle Lv2Instance::getHandle() const noexcept
{
    return instance != nullptr ? lilv_instance_get_handle (instance) : nullptr;
}

void Lv2Instance::setParameter (const std::string& name, float value, int frame)
{
    // The label is resolved to a URI now through the plug-in's rdfs:label data, not when the
    // message is written.
    queuedSets.push_back ({ world.getParameterUri (name), value, frame });
}

void Lv2Instance::askForValues()
{
    getQueued = true;
}

// Rebuilds the input sequence from the start of the buffer on every call. It writes each queued
// patch:Set as a timed event, then one patch:Get at frame 0 if asked, and then empties the queue.
// Later blocks of the same run therefore get an empty sequence.
void Lv2Instance::writeQueuedMessages()
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputSequence.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    // Unit 0 leaves the event times in audio frames.
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& [uri, value, frame] : queuedSets)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, frame);
        // Each message is a patch:Set object whose property is the parameter URI, mapped to a
        // URID, and whose value is a float.
        lv2_atom_forge_object (&forge, &object, 0, world.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, world.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, world.map (uri.c_str()));
        lv2_atom_forge_key (&forge, world.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    if (getQueued)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        // The Get carries no property, which asks the plug-in for every value.
        lv2_atom_forge_object (&forge, &object, 0, world.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &object);
    }

    // Closing the sequence frame sets its size to cover every event written.
    lv2_atom_forge_pop (&forge, &sequence);
    queuedSets.clear();
    getQueued = false;
}

// Walks the events the plug-in wrote in the last block. Only patch:Set objects with a URID
// property and a float value are kept; every other event is skipped.
void Lv2Instance::readOutputMessages()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputSequence.data());

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses") // inside the LV2 macro
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != world.map (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != world.map (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, world.map (LV2_PATCH__property), &property, world.map (LV2_PATCH__value), &value, 0);

        if (property == nullptr || value == nullptr || property->type != world.map (LV2_ATOM__URID) || value->type != world.map (LV2_ATOM__Float))
            continue;

        // unmap gives null for a URID the world never handed out, and the loop below treats that
        // as no match.
        const auto* uri = world.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);

        // The reported URI is compared with each parameter's URI, so reported is keyed by label. A
        // later Set of the same parameter overwrites an earlier one.
        for (const auto& row : zenvar::parameterTable)
            if (uri != nullptr && world.getParameterUri (row.name) == uri)
                reported[row.name] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void Lv2Instance::run (juce::AudioBuffer<float>& buffer)
{
    run (buffer, [] (const PluginRun& pluginRun) { pluginRun(); });
}

void Lv2Instance::run (juce::AudioBuffer<float>& buffer, const std::function<void (const PluginRun&)>& aroundPluginRun)
{
    jassert (buffer.getNumChannels() == 2);
    // done counts the samples already processed. The do-while runs at least once, so an empty
    // buffer still makes one plug-in call.
    int done = 0;

    do
    {
        // For example, 1200 samples run as blocks of 512, 512 and 176, and an empty buffer gives
        // one block of length 0.
        const auto length = std::min (buffer.getNumSamples() - done, Lv2World::maxBlockLength);
        writeQueuedMessages();

        // The host offers the whole buffer to the plug-in for its output sequence.
        auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputSequence.data());
        // The plug-in overwrites this header with the sequence it wrote. Without the reset, the
        // next block would see the previous block's size as its free space.
        output->atom.type = world.map (LV2_ATOM__Chunk);
        output->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (buffer.getReadPointer (channel, done), length, audio[channel].data());

        // Length 0 is raised to 1 so the plug-in still runs once for an empty buffer, while the
        // copies in and out move 0 samples.
        const PluginRun pluginRun = [this, length] { lilv_instance_run (instance, (uint32_t) std::max (length, 1)); };
        aroundPluginRun (pluginRun);

        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (audio[channel + 2].data(), length, buffer.getWritePointer (channel, done));

        // Replies are parsed after every block, since the next block overwrites the output
        // sequence.
        readOutputMessages();
        done += length;
    } while (done < buffer.getNumSamples());
}

// Copies every key the plug-in stores into a State keyed by the unmapped URI string, holding the
// type URI and a copy of the bytes. Without a state interface, the result is an empty State.
Lv2Instance::State Lv2Instance::saveState()
{
    State state;
    const auto* interface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (interface == nullptr)
        return state;

    // The callback lambdas capture nothing so they convert to C function pointers, and this struct
    // reaches them through the void handle.
    struct Store
    {
        Lv2World& world;
        State& state;
    } store { world, state };

    interface->save (
        getHandle(),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
        {
            auto& self = *static_cast<Store*> (handle);
            // A key stored twice keeps its last value, and the flags the plug-in passes are
            // ignored.
            self.state[self.world.unmap (key)] = { self.world.unmap (type), std::vector<char> ((const char*) value, (const char*) value + size) };
            return LV2_STATE_SUCCESS;
        },
        &store,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        world.getFeatures());

    return state;
}

// Returns -1 when the plug-in has no state interface; otherwise it returns the status the
// plug-in's restore gives.
int Lv2Instance::restoreState (const State& state)
{
    const auto* interface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (interface == nullptr)
        return -1;

    struct Retrieve
    {
        Lv2World& world;
        const State& state;
    } retrieve { world, state };

    return interface->restore (
        getHandle(),
        [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            auto& self = *static_cast<Retrieve*> (handle);
            // Keys arrive as URIDs and are unmapped back to the URI strings the State uses. A
            // missing key returns null, which the plug-in sees as an absent property.
            const auto found = self.state.find (self.world.unmap (key));

            if (found == self.state.end())
                return nullptr;

            *size = found->second.second.size();
            *type = self.world.map (found->second.first.c_str());
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // The pointer points into the caller's State, which lives for the whole restore call.
            return found->second.second.data();
        },
        &retrieve,
        0,
        world.getFeatures());
}

// Finds the StateString entry under the plug-in URI and reads its bytes as text. Trailing NUL
// characters are trimmed so they do not enter the Base64 text before decoding. A missing key gives
// an empty block.
juce::MemoryBlock getProcessorState (const Lv2Instance::State& state)
{
    const auto found = state.find (std::string (ZENVAR_LV2_URI) + ":StateString");

    if (found == state.end())
        return {};

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (juce::String (found->second.second.data(), found->second.second.size()).trimCharactersAtEnd (juce::String::charToString (0)));
    return bytes;
}

} // namespace zenvar::test
