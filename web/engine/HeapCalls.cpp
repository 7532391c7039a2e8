/* The module's heap, counted: every entry to its allocator (malloc, free, calloc, realloc and the
   aligned ones) adds one to zenvar_web_heap_calls(), so that the tests can show that splitting a
   block reaches the heap not once, on the page's audio thread as in the plug-in's process call.

   The C++ operators new and delete of the module's C++ library allocate through malloc and free,
   so they are counted here too. Emscripten's allocator (dlmalloc) defines these functions weakly
   and keeps them under other names for a replacement to call; the module is single-threaded, so a
   plain counter will do. Only for WebAssembly: scripts/build-web.sh compiles this file. */

#include "web/engine/WebSplitter.h"

#include <cerrno>
#include <cstddef>

#include <emscripten/emscripten.h>

namespace
{
unsigned heapCalls = 0;
}

extern "C" {

void* emscripten_builtin_malloc (size_t size);
void emscripten_builtin_free (void* pointer);
void* emscripten_builtin_memalign (size_t alignment, size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* pointer, size_t size);

void* malloc (size_t size)
{
    ++heapCalls;
    return emscripten_builtin_malloc (size);
}

void free (void* pointer)
{
    ++heapCalls;
    emscripten_builtin_free (pointer);
}

void* calloc (size_t count, size_t size)
{
    ++heapCalls;
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    ++heapCalls;
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    ++heapCalls;
    return emscripten_builtin_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    ++heapCalls;
    return emscripten_builtin_memalign (alignment, size);
}

int posix_memalign (void** pointer, size_t alignment, size_t size)
{
    ++heapCalls;
    *pointer = emscripten_builtin_memalign (alignment, size);
    return *pointer != nullptr ? 0 : ENOMEM;
}

EMSCRIPTEN_KEEPALIVE unsigned zenvar_web_heap_calls (void)
{
    return heapCalls;
}

} // extern "C"
