// The page's audio thread: Zenvar's engine (the WebAssembly module) in an AudioWorkletProcessor.
// scripts/build-web.sh puts the module's factory, createZenvarEngine, in front of this file,
// because an AudioWorkletGlobalScope can neither fetch the .wasm nor load a classic script: the
// page compiles the module and hands it over in processorOptions.wasmModule.
//
// process() allocates nothing: the heap buffers and their views are made once, here, and
// messages (crossovers, band switches) are applied between render quanta, in onmessage. Its
// reports say how often the module entered its heap once it was set up, and in how many quanta
// the engine has split since, so that the browser test can hold it to that.
'use strict';

const numBands = 4;
const quantum = 128; // Web Audio's render quantum

class ZenvarProcessor extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const { wasmModule, numChannels, crossovers, bandsOn } = options.processorOptions;
        this.numChannels = numChannels;
        this.bandsOn = bandsOn.slice();
        this.engine = this.instantiate(wasmModule);

        const engine = this.engine;
        this.splitter = engine._zenvar_web_create(sampleRate, numChannels, quantum);
        this.inputPointer = engine._malloc(numChannels * quantum * 4);
        this.bandsPointer = engine._malloc(numBands * numChannels * quantum * 4);
        const plane = (pointer, index) => engine.HEAPF32.subarray(pointer / 4 + index * quantum, pointer / 4 + (index + 1) * quantum);
        this.inputPlanes = Array.from({ length: numChannels }, (_, channel) => plane(this.inputPointer, channel));
        // bandPlanes[band][channel]
        this.bandPlanes = Array.from({ length: numBands },
            (_, band) => Array.from({ length: numChannels }, (_, channel) => plane(this.bandsPointer, band * numChannels + channel)));

        // The first crossovers are in place from the first sample, as in a freshly prepared plug-in.
        engine._zenvar_web_set_crossovers(this.splitter, crossovers[0], crossovers[1], crossovers[2]);
        engine._zenvar_web_reset(this.splitter);

        this.engineQuanta = 0;
        this.heapCallsAtStart = engine._zenvar_web_heap_calls();
        this.port.onmessage = event => this.receive(event.data);
        this.report();
    }

    // The module instantiated synchronously from the page's compiled module, so that the very
    // first quantum is already split (an OfflineAudioContext does not wait for a promise).
    instantiate(wasmModule) {
        const engine = {
            instantiateWasm(imports, receiveInstance) {
                const instance = new WebAssembly.Instance(wasmModule, imports);
                receiveInstance(instance, wasmModule);
                return instance.exports;
            },
        };
        createZenvarEngine(engine);
        if (typeof engine._zenvar_web_create !== 'function' || !engine.HEAPF32)
            throw new Error('the Zenvar engine did not start synchronously');
        return engine;
    }

    receive(message) {
        if (message.crossovers) {
            const [c1, c2, c3] = message.crossovers;
            this.engine._zenvar_web_set_crossovers(this.splitter, c1, c2, c3);
        }
        if (message.bandsOn)
            for (let band = 0; band < numBands; ++band)
                this.bandsOn[band] = Boolean(message.bandsOn[band]);
        this.report();
    }

    // Tells the page what the engine holds now: the crossover targets as the parameter mapping
    // made them, the band switches, and the module's heap calls before the first quantum and now,
    // after engineQuanta quanta split.
    report() {
        const crossovers = [0, 1, 2].map(index => this.engine._zenvar_web_get_crossover(this.splitter, index));
        this.port.postMessage({ crossovers, bandsOn: this.bandsOn.slice(), heapCallsAtStart: this.heapCallsAtStart,
                                heapCalls: this.engine._zenvar_web_heap_calls(), engineQuanta: this.engineQuanta });
    }

    process(inputs, outputs) {
        const input = inputs[0];
        const output = outputs[0];
        const frames = output[0].length;
        const bandsOn = this.bandsOn;

        // With every band on, the sum of the bands is the input: it passes untouched and the
        // filters wait, as in the plug-in.
        if (bandsOn[0] && bandsOn[1] && bandsOn[2] && bandsOn[3]) {
            for (let channel = 0; channel < output.length; ++channel)
                if (input.length > channel) output[channel].set(input[channel]);
                else output[channel].fill(0);
            return true;
        }

        for (let channel = 0; channel < this.numChannels; ++channel)
            if (input.length > channel) this.inputPlanes[channel].set(input[channel]);
            else this.inputPlanes[channel].fill(0);

        this.engine._zenvar_web_process(this.splitter, this.inputPointer, frames, this.bandsPointer);
        ++this.engineQuanta;

        // The sum in single precision (a Float32Array rounds each addition), band A first. The
        // first band switched on is copied rather than added to zero, which would turn -0 into +0.
        for (let channel = 0; channel < output.length; ++channel) {
            const out = output[channel];
            let first = true;
            for (let band = 0; band < numBands; ++band) {
                if (!bandsOn[band])
                    continue;
                const plane = this.bandPlanes[band][channel];
                if (first) out.set(plane);
                else for (let i = 0; i < frames; ++i) out[i] += plane[i];
                first = false;
            }
            if (first)
                out.fill(0);
        }
        return true;
    }
}

registerProcessor('zenvar', ZenvarProcessor);
