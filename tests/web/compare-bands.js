// Runs the cases zenvar-web-fixtures wrote through the WebAssembly engine and compares its bands
// with the native engine's, bit for bit: any difference fails. The one exception is a NaN, whose
// payload bits the two instruction sets choose differently; a NaN must meet a NaN. Nor may any
// block's split enter the module's heap (zenvar_web_heap_calls).
//
// Usage: node --no-experimental-fetch compare-bands.js <zenvar-engine.js> <fixtures folder>
'use strict';

const fs = require('fs');
const path = require('path');

const numBands = 4;

function readFloats(file) {
    const bytes = fs.readFileSync(file);
    return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

function floatBits(value) {
    return new Uint32Array(new Float32Array([value]).buffer)[0];
}

// The case's bands from the module, laid out as the native file is: band, channel, sample.
function splitInModule(engine, testCase, input) {
    const { numChannels, numSamples, blockSizes } = testCase;
    const maxBlockSize = Math.max(...blockSizes);
    const splitter = engine._zenvar_web_create(testCase.sampleRate, numChannels, maxBlockSize);
    if (splitter === 0)
        throw new Error(`${testCase.name}: the module made no splitter`);

    const inputPointer = engine._malloc(numChannels * maxBlockSize * 4);
    const bandsPointer = engine._malloc(numBands * numChannels * maxBlockSize * 4);
    const plane = (pointer, index) => engine.HEAPF32.subarray(pointer / 4 + index * maxBlockSize, pointer / 4 + (index + 1) * maxBlockSize);
    const inputPlanes = Array.from({ length: numChannels }, (_, channel) => plane(inputPointer, channel));
    const bandPlanes = Array.from({ length: numBands * numChannels }, (_, index) => plane(bandsPointer, index));

    try {
        const problems = [];
        const laneWidth = engine._zenvar_web_get_lane_width(splitter);
        if (laneWidth !== 4)
            problems.push(`the filter tree runs ${laneWidth} lanes, not 4`);

        // The initial crossovers in place from the first sample, as after a prepare.
        engine._zenvar_web_set_crossovers(splitter, ...testCase.initialHz);
        engine._zenvar_web_reset(splitter);

        for (let index = 0; index < 3; ++index) {
            const bits = floatBits(engine._zenvar_web_get_crossover(splitter, index));
            if (bits !== testCase.initialTargetBits[index])
                problems.push(`crossover ${index + 1} is ${engine._zenvar_web_get_crossover(splitter, index)} Hz (bits ${bits}), natively bits ${testCase.initialTargetBits[index]}`);
        }

        const bands = new Float32Array(numBands * numChannels * numSamples);
        let heapCalls = 0;

        for (let block = 0, start = 0; start < numSamples; ++block) {
            for (const change of testCase.changes)
                if (change.block === block)
                    engine._zenvar_web_set_crossovers(splitter, ...change.hz);

            const length = Math.min(blockSizes[block % blockSizes.length], numSamples - start);

            for (let channel = 0; channel < numChannels; ++channel)
                inputPlanes[channel].set(input.subarray(channel * numSamples + start, channel * numSamples + start + length));

            // A block split through the plug-in's audio thread may not reach the heap: not while
            // crossovers ramp, nor when a NaN restarts the filters.
            const heapCallsBefore = engine._zenvar_web_heap_calls();
            if (engine._zenvar_web_process(splitter, inputPointer, length, bandsPointer) !== 0)
                throw new Error(`${testCase.name}: the module refused a block of ${length}`);
            heapCalls += engine._zenvar_web_heap_calls() - heapCallsBefore;

            for (let index = 0; index < numBands * numChannels; ++index)
                bands.set(bandPlanes[index].subarray(0, length), index * numSamples + start);

            start += length;
        }

        if (heapCalls !== 0)
            problems.push(`zenvar_web_process entered the heap ${heapCalls} times`);
        return { bands, problems };
    } finally {
        engine._free(bandsPointer);
        engine._free(inputPointer);
        engine._zenvar_web_destroy(splitter);
    }
}

// The differences between the two sets of bands, and the largest one.
function compare(testCase, native, web) {
    const nativeBits = new Uint32Array(native.buffer, native.byteOffset, native.length);
    const webBits = new Uint32Array(web.buffer, web.byteOffset, web.length);
    let count = 0, largest = null;

    for (let i = 0; i < native.length; ++i) {
        if (nativeBits[i] === webBits[i] || (Number.isNaN(native[i]) && Number.isNaN(web[i])))
            continue;

        ++count;
        const difference = Math.abs(native[i] - web[i]);
        if (largest === null || !(difference <= largest.difference)) {
            const channelPlane = Math.floor(i / testCase.numSamples);
            largest = { difference, band: Math.floor(channelPlane / testCase.numChannels) + 1,
                        channel: channelPlane % testCase.numChannels, sample: i % testCase.numSamples,
                        native: native[i], web: web[i] };
        }
    }

    return { count, largest };
}

async function main() {
    const [modulePath, folder] = process.argv.slice(2);
    if (!modulePath || !folder) {
        console.error('usage: node --no-experimental-fetch compare-bands.js <zenvar-engine.js> <fixtures folder>');
        process.exit(2);
    }

    const engine = await require(path.resolve(modulePath))();
    const cases = JSON.parse(fs.readFileSync(path.join(folder, 'cases.json'), 'utf8'));
    let failed = cases.length === 0;

    for (const testCase of cases) {
        const input = readFloats(path.join(folder, `${testCase.name}.input.f32`));
        const native = readFloats(path.join(folder, `${testCase.name}.bands.f32`));
        const planeCount = numBands * testCase.numChannels;

        // Bands of silence on both sides would agree and prove nothing.
        const silentPlanes = [];
        for (let index = 0; index < planeCount; ++index)
            if (native.subarray(index * testCase.numSamples, (index + 1) * testCase.numSamples).every(sample => sample === 0))
                silentPlanes.push(index);

        const { bands, problems } = splitInModule(engine, testCase, input);
        const { count, largest } = compare(testCase, native, bands);

        if (silentPlanes.length > 0)
            problems.push(`the native bands hold silence (planes ${silentPlanes.join(', ')})`);
        if (count > 0)
            problems.push(`${count} of ${native.length} samples differ; the largest difference, ${largest.difference}, is in band ${largest.band}, `
                          + `channel ${largest.channel}, sample ${largest.sample} (native ${largest.native}, WebAssembly ${largest.web})`);

        console.log(`${problems.length === 0 ? 'same' : 'DIFFERENT'}  ${testCase.name}: ${native.length} band samples`);
        for (const problem of problems)
            console.log(`    ${problem}`);

        failed = failed || problems.length > 0;
    }

    process.exit(failed ? 1 : 0);
}

main().catch(error => {
    console.error(error);
    process.exit(1);
});
