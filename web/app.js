// Zenvar's listening page: the demonstration signal or the listener's own file, split into four
// bands by the plug-in's engine (WebAssembly, in an AudioWorklet), with the editor's band strip to
// move the crossovers and switch bands, and an offline render of the whole file's four bands as
// WAV files. Everything comes from this page's own folder; nothing is sent anywhere.
'use strict';

const numBands = 4;
const minimumHz = 20, maximumHz = 20000;
const defaultCrossoversHz = [160, 1000, 5000];
const bandColours = ['#d0011b', '#7ed321', '#4990e2', '#fe8712'];
const bandLetters = ['A', 'B', 'C', 'D'];
const inactiveColour = '#747474';
const minimumDistance = 1 / 26; // between neighbouring thumbs, as a share of the strip
const keyStep = 1 / 200, bigKeyStep = minimumDistance;
const offlineBlockSize = 4096;

// The plug-in's crossover scale: a thumb at position v (0..1) stands for 20 + 19980 v² Hz, worked
// out in double precision and rounded to float as engine/parameters does. The spectrum uses it too.
const positionToHz = v => Math.fround(v * v * (maximumHz - minimumHz) + minimumHz);
const hzToPosition = hz => Math.sqrt(Math.min(Math.max((hz - minimumHz) / (maximumHz - minimumHz), 0), 1));

// As the editor's read-out writes a frequency: "160", "1000", "1.3K", "5K".
function formatFrequency(hz) {
    if (hz < 1000)
        return String(Math.round(hz));
    const khz = hz / 1000, nearest = Math.round(khz);
    return Math.abs(nearest - khz) < 0.1 ? `${nearest}K` : `${khz.toFixed(1)}K`;
}
const spokenFrequency = hz => hz < 1000 ? `${Math.round(hz)} hertz` : `${+(hz / 1000).toFixed(2)} kilohertz`;

const state = {
    positions: defaultCrossoversHz.map(hzToPosition),
    bandsOn: [true, true, true, true],
    engineReport: null, // what the worklet last said its engine holds
    buffer: null, bufferName: '',
    source: null,
};
const $ = id => document.getElementById(id);
const crossoversHz = () => state.positions.map(positionToHz);

// ---- The engine ------------------------------------------------------------------------------

// Compiled once on the main thread: the worklet's global scope cannot fetch it.
const wasmModulePromise = fetch('zenvar-engine.wasm').then(response => {
    if (!response.ok) throw new Error(`zenvar-engine.wasm: ${response.status}`);
    return response.arrayBuffer();
}).then(bytes => WebAssembly.compile(bytes));

// The main thread's own instance, for the offline render.
const mainEnginePromise = wasmModulePromise.then(wasmModule => createZenvarEngine({
    instantiateWasm(imports, receiveInstance) {
        WebAssembly.instantiate(wasmModule, imports).then(instance => receiveInstance(instance, wasmModule));
        return {};
    },
}));

function makeWorkletNode(context, wasmModule, numChannels, crossovers, bandsOn) {
    return new AudioWorkletNode(context, 'zenvar', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [numChannels],
        channelCount: numChannels, channelCountMode: 'explicit', channelInterpretation: 'speakers',
        processorOptions: { wasmModule, numChannels, crossovers, bandsOn },
    });
}

/** The four bands of `planes` (one Float32Array per channel, 1 or 2) at `crossovers` (Hz), split
    by the engine on this thread from a fresh start: bands[band][channel]. */
async function splitOffline(planes, sampleRate, crossovers, onProgress) {
    const engine = await mainEnginePromise;
    const numChannels = planes.length, length = planes[0].length;
    const splitter = engine._zenvar_web_create(sampleRate, numChannels, offlineBlockSize);
    if (splitter === 0) throw new Error('the engine refused this sample rate or channel count');
    const inputPointer = engine._malloc(numChannels * offlineBlockSize * 4);
    const bandsPointer = engine._malloc(numBands * numChannels * offlineBlockSize * 4);
    const bands = Array.from({ length: numBands }, () => planes.map(() => new Float32Array(length)));
    try {
        engine._zenvar_web_set_crossovers(splitter, crossovers[0], crossovers[1], crossovers[2]);
        engine._zenvar_web_reset(splitter);
        const plane = (pointer, index) => engine.HEAPF32.subarray(pointer / 4 + index * offlineBlockSize, pointer / 4 + (index + 1) * offlineBlockSize);
        for (let start = 0, block = 0; start < length; start += offlineBlockSize, ++block) {
            const count = Math.min(offlineBlockSize, length - start);
            planes.forEach((input, channel) => plane(inputPointer, channel).set(input.subarray(start, start + count)));
            engine._zenvar_web_process(splitter, inputPointer, count, bandsPointer);
            for (let band = 0; band < numBands; ++band)
                for (let channel = 0; channel < numChannels; ++channel)
                    bands[band][channel].set(plane(bandsPointer, band * numChannels + channel).subarray(0, count), start);
            if (block % 64 === 63) { // let the page breathe on long files
                onProgress?.(start / length);
                await new Promise(resolve => setTimeout(resolve, 0));
            }
        }
    } finally {
        engine._free(bandsPointer);
        engine._free(inputPointer);
        engine._zenvar_web_destroy(splitter);
    }
    return bands;
}

/** A WAV file of 32-bit float samples (format 3), channels interleaved. */
function encodeWav(planes, sampleRate) {
    const numChannels = planes.length, length = planes[0].length;
    const dataBytes = length * numChannels * 4;
    const view = new DataView(new ArrayBuffer(44 + dataBytes));
    const text = (offset, string) => [...string].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
    text(0, 'RIFF'); view.setUint32(4, 36 + dataBytes, true); text(8, 'WAVE');
    text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 3, true); view.setUint16(22, numChannels, true);
    view.setUint32(24, sampleRate, true); view.setUint32(28, sampleRate * numChannels * 4, true);
    view.setUint16(32, numChannels * 4, true); view.setUint16(34, 32, true);
    text(36, 'data'); view.setUint32(40, dataBytes, true);
    for (let i = 0, offset = 44; i < length; ++i)
        for (let channel = 0; channel < numChannels; ++channel, offset += 4)
            view.setFloat32(offset, planes[channel][i], true);
    return new Blob([view.buffer], { type: 'audio/wav' });
}

// ---- Playback --------------------------------------------------------------------------------

const audio = { context: null, node: null, analyser: null };

async function startAudio() {
    const wasmModule = await wasmModulePromise;
    const context = new AudioContext();
    await context.audioWorklet.addModule('zenvar-worklet.js');
    const node = makeWorkletNode(context, wasmModule, 2, crossoversHz(), state.bandsOn);
    node.port.onmessage = event => { state.engineReport = event.data; };
    const analyser = new AnalyserNode(context, { fftSize: 4096, smoothingTimeConstant: 0.8 });
    node.connect(context.destination);
    Object.assign(audio, { context, node, analyser });
}

function sendToEngine(message) {
    audio.node?.port.postMessage(message);
}

function stopPlaying() {
    state.source?.stop();
    state.source = null;
    $('play').textContent = 'Play';
    $('play').setAttribute('aria-pressed', 'false');
}

async function togglePlaying() {
    if (state.source) return stopPlaying();
    if (!state.buffer) return;
    await audio.context.resume();
    const source = new AudioBufferSourceNode(audio.context, { buffer: state.buffer, loop: true });
    source.connect(audio.node);
    source.connect(audio.analyser); // the spectrum shows the input, as the editor's does
    source.start();
    state.source = source;
    $('play').textContent = 'Stop';
    $('play').setAttribute('aria-pressed', 'true');
}

async function useAudio(bytes, name) {
    stopPlaying();
    state.buffer = await audio.context.decodeAudioData(bytes);
    state.bufferName = name;
    $('source-name').textContent = `${name}: ${state.buffer.numberOfChannels === 1 ? 'mono' : 'stereo'}, `
        + `${state.buffer.duration.toFixed(1)} s`;
    $('play').disabled = false;
    $('render').disabled = false;
    $('downloads').replaceChildren();
    $('render-status').textContent = '';
}

async function openFile(file) {
    try {
        await useAudio(await file.arrayBuffer(), file.name.replace(/\.[^.]*$/, ''));
    } catch (error) {
        $('source-name').textContent = `${file.name} could not be read as audio by this browser (${error.message || error}).`;
    }
}

async function loadDemo() {
    const response = await fetch('demo.wav').catch(() => null);
    if (!response?.ok) {
        $('source-name').textContent = 'This build of the page has no demonstration file: open or drop a file of your own.';
        return;
    }
    $('demo').disabled = false;
    await useAudio(await response.arrayBuffer(), 'demo');
}

// ---- Offline render --------------------------------------------------------------------------

async function renderBands() {
    const buffer = state.buffer, name = state.bufferName;
    const planes = Array.from({ length: buffer.numberOfChannels }, (_, channel) => buffer.getChannelData(channel));
    const status = $('render-status');
    $('render').disabled = true;
    try {
        const bands = await splitOffline(planes, buffer.sampleRate, crossoversHz(),
            share => { status.textContent = `Rendering… ${Math.round(share * 100)} %`; });
        const links = bands.map((bandPlanes, band) => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(encodeWav(bandPlanes, buffer.sampleRate));
            link.download = `${name}.band${band + 1}.wav`;
            link.textContent = `Band ${bandLetters[band]} (${link.download})`;
            link.style.borderColor = bandColours[band];
            return link;
        });
        $('downloads').replaceChildren(...links);
        const [c1, c2, c3] = crossoversHz().map(formatFrequency);
        status.textContent = `Four bands split at ${c1}, ${c2} and ${c3}; ${buffer.sampleRate} Hz, 32-bit float.`;
    } catch (error) {
        status.textContent = `The render failed: ${error.message || error}`;
    } finally {
        $('render').disabled = false;
    }
}

// ---- The band strip --------------------------------------------------------------------------

const strip = $('strip');
const thumbs = [0, 1, 2].map(index => $(`thumb${index + 1}`));
const bands = [0, 1, 2, 3].map(band => $(`band${bandLetters[band]}`));
const readOuts = [0, 1, 2].map(index => $(`readout${index + 1}`));

function showStrip() {
    const edges = [0, ...state.positions, 1];
    const hz = crossoversHz();
    bands.forEach((element, band) => {
        element.style.left = `${edges[band] * 100}%`;
        element.style.width = `${(edges[band + 1] - edges[band]) * 100}%`;
        element.style.backgroundColor = state.bandsOn[band] ? bandColours[band] : inactiveColour;
        element.setAttribute('aria-checked', String(state.bandsOn[band]));
    });
    thumbs.forEach((element, index) => {
        element.style.left = `${state.positions[index] * 100}%`;
        element.setAttribute('aria-valuenow', String(Math.round(hz[index])));
        element.setAttribute('aria-valuetext', spokenFrequency(hz[index]));
        readOuts[index].style.left = `${state.positions[index] * 100}%`;
        readOuts[index].textContent = formatFrequency(hz[index]);
    });
    staggerReadOuts();
}

// As the editor's read-out: texts that would touch shrink and stagger, the outer ones in the upper
// half of the bar, the middle one in the lower half.
function staggerReadOuts() {
    readOuts.forEach(element => element.classList.remove('small'));
    const width = strip.clientWidth;
    const boxes = readOuts.map((element, index) => ({ centre: state.positions[index] * width, half: Math.max(element.offsetWidth / 2, 18) }));
    const touch = (a, b) => boxes[b].centre - boxes[a].centre < boxes[a].half + boxes[b].half + 2;
    const collides = [touch(0, 1), touch(0, 1) || touch(1, 2), touch(1, 2)];
    readOuts.forEach((element, index) => element.classList.toggle('small', collides[index]));
}
addEventListener('resize', staggerReadOuts);

/** Moves thumb `index` to `position`, kept inside the strip and 1/26 from its neighbours. */
function moveThumb(index, position) {
    const lowest = index > 0 ? state.positions[index - 1] + minimumDistance : 0;
    const highest = index < 2 ? state.positions[index + 1] - minimumDistance : 1;
    const clamped = Math.min(Math.max(position, lowest), highest);
    if (clamped === state.positions[index]) return;
    state.positions[index] = clamped;
    showStrip();
    sendToEngine({ crossovers: crossoversHz() });
}

function toggleBand(band) {
    state.bandsOn[band] = !state.bandsOn[band];
    showStrip();
    sendToEngine({ bandsOn: state.bandsOn });
}

const stripPosition = clientX => {
    const box = strip.getBoundingClientRect();
    return (clientX - box.left) / box.width;
};

thumbs.forEach((thumb, index) => {
    thumb.addEventListener('pointerdown', event => {
        event.preventDefault();
        event.stopPropagation();
        thumb.focus();
        thumb.setPointerCapture(event.pointerId);
    });
    thumb.addEventListener('pointermove', event => {
        if (thumb.hasPointerCapture(event.pointerId)) moveThumb(index, stripPosition(event.clientX));
    });
    thumb.addEventListener('click', event => event.stopPropagation());
    thumb.addEventListener('keydown', event => {
        const position = state.positions[index];
        const moves = {
            ArrowLeft: position - keyStep, ArrowDown: position - keyStep,
            ArrowRight: position + keyStep, ArrowUp: position + keyStep,
            PageDown: position - bigKeyStep, PageUp: position + bigKeyStep, Home: 0, End: 1,
        };
        if (!(event.key in moves)) return;
        event.preventDefault();
        moveThumb(index, moves[event.key]);
    });
});

bands.forEach((element, band) => {
    element.addEventListener('click', () => toggleBand(band));
    element.addEventListener('keydown', event => {
        if (event.key !== ' ' && event.key !== 'Enter') return;
        event.preventDefault();
        toggleBand(band);
    });
});

// The input's spectrum behind the bands, on the strip's frequency scale.
function drawSpectrum() {
    const canvas = $('spectrum');
    const width = canvas.clientWidth * devicePixelRatio, height = canvas.clientHeight * devicePixelRatio;
    if (canvas.width !== width || canvas.height !== height) Object.assign(canvas, { width, height });
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, width, height);
    if (audio.analyser && state.source) {
        const levels = new Float32Array(audio.analyser.frequencyBinCount);
        audio.analyser.getFloatFrequencyData(levels);
        const binHz = audio.context.sampleRate / audio.analyser.fftSize;
        g.beginPath();
        g.moveTo(0, height);
        for (let bin = 1; bin < levels.length && bin * binHz <= maximumHz; ++bin) {
            const level = Math.min(Math.max((levels[bin] + 100) / 80, 0), 1); // -100..-20 dB
            g.lineTo(hzToPosition(bin * binHz) * width, height * (1 - level));
        }
        g.lineTo(width, height);
        g.fillStyle = 'rgba(0, 0, 0, 0.55)';
        g.fill();
    }
    requestAnimationFrame(drawSpectrum);
}

// ---- The rest of the page ---------------------------------------------------------------------

$('play').addEventListener('click', togglePlaying);
$('render').addEventListener('click', renderBands);
$('demo').addEventListener('click', loadDemo);
$('file').addEventListener('change', event => event.target.files[0] && openFile(event.target.files[0]));
document.addEventListener('dragover', event => event.preventDefault());
document.addEventListener('drop', event => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
});

const ready = (async () => {
    showStrip();
    try {
        await startAudio();
        await loadDemo();
        requestAnimationFrame(drawSpectrum);
    } catch (error) {
        $('source-name').textContent = `This browser cannot run the page's audio engine (${error.message || error}).`;
        throw error;
    }
})();

// For the browser test (tests/web/): the same engine paths the page uses, on given samples.
window.zenvarTest = {
    ready,
    engineReport: () => state.engineReport,
    /** Asks the playing worklet for a fresh report (an empty message changes nothing). */
    requestEngineReport: () => sendToEngine({}),
    crossoversHz,
    splitOffline,
    encodeWav,
    /** For benchmarks/compare-web-with-native.sh: the main thread's module splitting 128-frame
        stereo quanta of noise at 48 kHz as the worklet does, crossovers static or given a new
        target every quantum (as benchmarks/engine/WebQuantumCost.cpp, which times the native
        engine the same way); ns per quantum for each of `rounds` rounds of `quanta` calls, after
        one round to warm up. */
    async timeQuanta(quanta, rounds, ramping) {
        const engine = await mainEnginePromise;
        const splitter = engine._zenvar_web_create(48000, 2, 128);
        const inputPointer = engine._malloc(2 * 128 * 4), bandsPointer = engine._malloc(4 * 2 * 128 * 4);
        const input = engine.HEAPF32.subarray(inputPointer / 4, inputPointer / 4 + 2 * 128);
        for (let i = 0, state = 1; i < input.length; ++i) {
            state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
            input[i] = Math.fround(Math.fround((state >>> 8) / 16777216) * 2 - 1);
        }
        const round = () => {
            engine._zenvar_web_set_crossovers(splitter, 160, 1000, 5000);
            engine._zenvar_web_reset(splitter);
            const start = performance.now();
            for (let index = 0; index < quanta; ++index) {
                if (ramping) {
                    if (index & 1) engine._zenvar_web_set_crossovers(splitter, 250, 1600, 7000);
                    else engine._zenvar_web_set_crossovers(splitter, 160, 1000, 5000);
                }
                engine._zenvar_web_process(splitter, inputPointer, 128, bandsPointer);
            }
            return (performance.now() - start) * 1e6 / quanta;
        };
        try {
            round();
            return { lanes: engine._zenvar_web_get_lane_width(splitter), nanoseconds: Array.from({ length: rounds }, round) };
        } finally {
            engine._free(bandsPointer);
            engine._free(inputPointer);
            engine._zenvar_web_destroy(splitter);
        }
    },
    /** `planes` through the worklet in an OfflineAudioContext at `crossovers` with the band
        switches `bandsOn`; the output's channels. */
    async renderThroughWorklet(planes, sampleRate, crossovers, bandsOn) {
        const numChannels = planes.length, length = planes[0].length;
        const context = new OfflineAudioContext(numChannels, length, sampleRate);
        await context.audioWorklet.addModule('zenvar-worklet.js');
        const buffer = context.createBuffer(numChannels, length, sampleRate);
        planes.forEach((plane, channel) => buffer.copyToChannel(plane, channel));
        const source = new AudioBufferSourceNode(context, { buffer });
        source.connect(makeWorkletNode(context, await wasmModulePromise, numChannels, crossovers, bandsOn)).connect(context.destination);
        source.start(0);
        const rendered = await context.startRendering();
        return planes.map((_, channel) => rendered.getChannelData(channel));
    },
};
