#pragma once

#include <clap/clap.h>

#include <cstring>
#include <utility>
#include <vector>

namespace zenvar::test
{

/** The events a host hands a plug-in for one process or flush call: parameter values, in the
    order added (which must be time order). Neither copyable nor movable, because the plug-in
    reaches the list through a pointer to this object. */
class ClapInputEvents
{
public:
    ClapInputEvents() = default;

    /** Adds a value for the parameter described by `info`, passing its cookie as hosts do. */
    void addParameterValue (const clap_param_info& info, double value, uint32_t time = 0)
    {
        addParameterValue (info.id, value, time, info.cookie);
    }

    /** Adds a value for parameter `id`; a null cookie makes the plug-in look the ID up. */
    void addParameterValue (clap_id id, double value, uint32_t time = 0, void* cookie = nullptr)
    {
        clap_event_param_value event {};
        event.header = { sizeof (clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        event.cookie = cookie;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        events.push_back (event);
    }

    const clap_input_events* get() const noexcept { return &list; }

private:
    std::vector<clap_event_param_value> events;

    const clap_input_events list {
        const_cast<ClapInputEvents*> (this),
        [] (const clap_input_events* l) -> uint32_t
        { return static_cast<uint32_t> (static_cast<const ClapInputEvents*> (l->ctx)->events.size()); },
        [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
        {
            const auto& all = static_cast<const ClapInputEvents*> (l->ctx)->events;
            return index < all.size() ? &all[index].header : nullptr;
        }
    };

    ClapInputEvents (const ClapInputEvents&) = delete;
    ClapInputEvents& operator= (const ClapInputEvents&) = delete;
};

/** Collects the events a plug-in hands back to the host from a process or flush call. Neither
    copyable nor movable, for the same reason as ClapInputEvents. */
class ClapOutputEvents
{
public:
    ClapOutputEvents() = default;

    const clap_output_events* get() const noexcept { return &list; }

    /** The parameter values the plug-in reported, as (ID, value) in the order they came. */
    std::vector<std::pair<clap_id, double>> getParameterValues() const
    {
        std::vector<std::pair<clap_id, double>> values;

        for (const auto& bytes : events)
        {
            clap_event_header header;
            std::memcpy (&header, bytes.data(), sizeof (header));

            if (header.space_id == CLAP_CORE_EVENT_SPACE_ID && header.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value event;
                std::memcpy (&event, bytes.data(), sizeof (event));
                values.emplace_back (event.param_id, event.value);
            }
        }

        return values;
    }

    /** Every event received, of any kind. */
    size_t size() const noexcept { return events.size(); }

private:
    std::vector<std::vector<unsigned char>> events;

    const clap_output_events list {
        const_cast<ClapOutputEvents*> (this),
        [] (const clap_output_events* l, const clap_event_header* event)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*> (event);
            static_cast<ClapOutputEvents*> (l->ctx)->events.emplace_back (bytes, bytes + event->size);
            return true;
        }
    };

    ClapOutputEvents (const ClapOutputEvents&) = delete;
    ClapOutputEvents& operator= (const ClapOutputEvents&) = delete;
};

} // namespace zenvar::test
