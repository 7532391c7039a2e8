#pragma once

// One plug-in instance of the built bundle as a VST3 host holds it: the component (the audio
// side, whose state the host saves) and its edit controller, both made by the bundle's factory,
// initialised and connected to each other.

#include "support/StateStream.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <vector>

namespace zenvar::test
{

/** A fresh component and controller from `factory`. Calls go straight to the VST3 interfaces, so
    their return values reach the test (JUCE's hosting layer hides them). Use it on one thread. */
class BundleComponent
{
public:
    explicit BundleComponent (Steinberg::IPluginFactory& factory)
    {
        Steinberg::TUID componentID {};

        if (! findClass (factory, kVstAudioEffectClass, componentID))
            return;

        factory.createInstance (componentID, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component));

        if (component == nullptr || component->initialize (nullptr) != Steinberg::kResultOk)
            return;

        Steinberg::TUID controllerID {};

        if (component->getControllerClassId (controllerID) == Steinberg::kResultOk)
            factory.createInstance (controllerID, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller));

        if (controller == nullptr || controller->initialize (nullptr) != Steinberg::kResultOk)
            return;

        component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));

        if (componentConnection != nullptr && controllerConnection != nullptr)
            connected = componentConnection->connect (controllerConnection) == Steinberg::kResultOk
                        && controllerConnection->connect (componentConnection) == Steinberg::kResultOk;
    }

    ~BundleComponent()
    {
        if (connected)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    /** True when the component and controller exist and are connected. */
    bool isValid() const noexcept { return connected; }

    /** The component and its controller, for calls this class does not wrap; valid while
        isValid() is true. */
    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }

    //==============================================================================
    /** Hands `bytes` to the component's setState through a stream read as `reading` says. */
    Steinberg::tresult setState (const juce::MemoryBlock& bytes, StateStream::Reading reading = StateStream::Reading::sized)
    {
        auto* stream = new StateStream (bytes, reading);
        const auto result = component->setState (stream);
        stream->release();
        return result;
    }

    /** Hands `bytes` to the controller's setComponentState, as hosts do after the component's setState. */
    Steinberg::tresult setComponentState (const juce::MemoryBlock& bytes)
    {
        auto* stream = new StateStream (bytes);
        const auto result = controller->setComponentState (stream);
        stream->release();
        return result;
    }

    /** What the component's getState writes, or nothing if it fails. */
    juce::MemoryBlock getState()
    {
        auto* stream = new StateStream();
        juce::MemoryBlock written;

        if (component->getState (stream) == Steinberg::kResultOk)
            written = stream->getBytes();

        stream->release();
        return written;
    }

    /** The controller's normalised value of every parameter it lists, in its order. */
    std::vector<double> getParameterValues() const
    {
        std::vector<double> values;

        for (Steinberg::int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            Steinberg::Vst::ParameterInfo info {};

            if (controller->getParameterInfo (index, info) == Steinberg::kResultOk)
                values.push_back (controller->getParamNormalized (info.id));
        }

        return values;
    }

private:
    static bool findClass (Steinberg::IPluginFactory& factory, const char* category, Steinberg::TUID classID)
    {
        for (Steinberg::int32 index = 0; index < factory.countClasses(); ++index)
        {
            Steinberg::PClassInfo info;

            if (factory.getClassInfo (index, &info) == Steinberg::kResultOk && std::strcmp (info.category, category) == 0)
            {
                std::memcpy (classID, info.cid, sizeof (Steinberg::TUID));
                return true;
            }
        }

        return false;
    }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (BundleComponent)
};

} // namespace zenvar::test
