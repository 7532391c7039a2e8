#pragma once

// The parameter changes a VST3 host hands a component's process call, and the list it offers for
// the changes the component sends back: fixed capacity, so a block that goes through them never
// touches the heap on the host's side either.

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <array>

namespace zenvar::test
{

/** One parameter's points in one block, at most `maxPoints`, in the order added (which must be
    sample order). Owned by the host: reference counting does nothing. */
class Vst3ParameterQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int maxPoints = 32;

    /** Empties the queue and gives it to parameter `id`. [audio thread] */
    void reset (Steinberg::Vst::ParamID id) noexcept
    {
        parameterID = id;
        numPoints = 0;
    }

    //==============================================================================
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return parameterID; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= numPoints)
            return Steinberg::kResultFalse;

        sampleOffset = points[(size_t) index].sampleOffset;
        value = points[(size_t) index].value;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override
    {
        if (numPoints == maxPoints)
            return Steinberg::kResultFalse;

        index = numPoints++;
        points[(size_t) index] = { sampleOffset, value };
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceID, void** object) override
    {
        QUERY_INTERFACE (interfaceID, object, Steinberg::FUnknown::iid, Steinberg::Vst::IParamValueQueue)
        QUERY_INTERFACE (interfaceID, object, Steinberg::Vst::IParamValueQueue::iid, Steinberg::Vst::IParamValueQueue)
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Point
    {
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::Vst::ParamID parameterID = 0;
    Steinberg::int32 numPoints = 0;
    std::array<Point, maxPoints> points {};
};

/** The changes of one block, for at most `maxParameters` parameters: the host fills it before
    the block (inputParameterChanges), or the component fills it during the block
    (outputParameterChanges). Owned by the host: reference counting does nothing. */
class Vst3ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int maxParameters = 32;

    /** Forgets every queue. [audio thread] */
    void clear() noexcept { numQueues = 0; }

    /** Adds the points of a ramp of parameter `id` from `startValue` to `endValue` over a block of
        `numSamples`: one point every `pointSpacing` samples, the last at the block's last sample.
        False when the list or the queue is full. [audio thread] */
    bool addRamp (Steinberg::Vst::ParamID id, double startValue, double endValue, int numSamples, int pointSpacing)
    {
        Steinberg::int32 index = 0;
        auto* queue = addParameterData (id, index);

        if (queue == nullptr)
            return false;

        const auto lastSample = std::max (0, numSamples - 1);

        for (int sample = 0;; sample = std::min (sample + pointSpacing, lastSample))
        {
            const auto position = lastSample == 0 ? 1.0 : (double) sample / lastSample;
            Steinberg::int32 pointIndex = 0;

            if (queue->addPoint (sample, startValue + (endValue - startValue) * position, pointIndex) != Steinberg::kResultTrue)
                return false;

            if (sample == lastSample)
                return true;
        }
    }

    //==============================================================================
    Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                    Steinberg::int32& index) override
    {
        for (index = 0; index < numQueues; ++index)
            if (queues[(size_t) index].getParameterId() == id)
                return &queues[(size_t) index];

        if (numQueues == maxParameters)
            return nullptr;

        index = numQueues++;
        queues[(size_t) index].reset (id);
        return &queues[(size_t) index];
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceID, void** object) override
    {
        QUERY_INTERFACE (interfaceID, object, Steinberg::FUnknown::iid, Steinberg::Vst::IParameterChanges)
        QUERY_INTERFACE (interfaceID, object, Steinberg::Vst::IParameterChanges::iid, Steinberg::Vst::IParameterChanges)
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::array<Vst3ParameterQueue, maxParameters> queues {};
    Steinberg::int32 numQueues = 0;
};

} // namespace zenvar::test
