#pragma once

/* The engine's band splitter for JavaScript: a C interface, because that is what a WebAssembly
   module exports. One handle is one splitter, used from one thread at a time.

   Memory the caller provides (in the module's heap), planar, each plane `maxBlockSize` floats:
     input: numChannels planes, channel c at input + c * maxBlockSize;
     bands: numBands * numChannels planes, band b of channel c at
            bands + (b * numChannels + c) * maxBlockSize.
   A fixed stride lets the caller keep one view of each plane for blocks of any length. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZenvarWebSplitter ZenvarWebSplitter;

/** A splitter for 1 or 2 channels at `sampleRate` (Hz, finite and positive), in blocks of at most
    `maxBlockSize` samples, at the crossovers' defaults with silent filters; null when an
    argument is out of range or memory runs out. */
ZenvarWebSplitter* zenvar_web_create (double sampleRate, int numChannels, int maxBlockSize);

void zenvar_web_destroy (ZenvarWebSplitter* splitter);

/** Sets the three crossovers (Hz) as the plug-in's host would set its crossover parameters: each
    goes through the parameter's normalised value, and only a value that changed reaches the
    splitter, which ramps to it over 10 ms from the next sample. */
void zenvar_web_set_crossovers (ZenvarWebSplitter* splitter, float crossover1Hz, float crossover2Hz, float crossover3Hz);

/** Starts afresh from silence with the crossovers at their targets (no ramp left), as a
    prepared instance does. */
void zenvar_web_reset (ZenvarWebSplitter* splitter);

/** Splits `numSamples` (1..maxBlockSize) samples of `input` into the four bands in `bands` (see
    the layout above). Allocates nothing. Returns 0, or -1 for a sample count out of range. */
int zenvar_web_process (ZenvarWebSplitter* splitter, const float* input, int numSamples, float* bands);

/** The crossover target `index` (0..2) in Hz, as the parameter mapping made it. */
float zenvar_web_get_crossover (const ZenvarWebSplitter* splitter, int index);

/** The lanes of the splitter's filter tree (4 in WebAssembly). */
int zenvar_web_get_lane_width (const ZenvarWebSplitter* splitter);

/** How many times the module has entered its heap (malloc, free and the rest, which C++'s new and
    delete use) since it started (web/engine/HeapCalls.cpp): the same before and after a call
    that allocates nothing. */
unsigned zenvar_web_heap_calls (void);

#ifdef __cplusplus
}
#endif
