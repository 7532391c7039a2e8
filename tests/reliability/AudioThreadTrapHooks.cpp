// Replacements for the C library's and the C++ run-time's heap functions, for the common locking
// and waiting calls and for the system calls a callback might make (writing to a pipe or file,
// polling, mapping memory), that report to AudioThreadTrap. Each forwards to the C library, so
// memory from either side can be freed by the other. Not used in sanitizer builds, whose
// run-times own these functions (the trap then listens to the sanitizer's hooks instead).

#include "reliability/AudioThreadTrap.h"

#if ! ZENVAR_TRAP_USES_SANITIZER_HOOKS

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

using zenvar::test::AudioThreadTrap;

// The C library's own allocator entry points, reached without going through the malloc family
// defined below, so each replacement can forward to the real heap without calling itself.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void* __libc_valloc (std::size_t) noexcept;
void* __libc_pvalloc (std::size_t) noexcept;
void __libc_free (void*) noexcept;
}

// Default visibility keeps every replacement exported, so the dynamic linker binds calls from
// other loaded modules to these definitions, and `used` keeps the compiler from dropping
// definitions that nothing in this file calls.
#define ZENVAR_INTERPOSED __attribute__ ((visibility ("default"), used))

namespace
{
// Shared by free and every operator delete form. A null pointer is still handed to __libc_free but
// is not counted, since freeing null releases nothing.
void freeOnAudioThreadCheck (void* pointer) noexcept
{
    if (pointer != nullptr)
        AudioThreadTrap::recordOffence ("heap deallocation", 0);

    __libc_free (pointer);
}

// Follows the operator new contract: when the heap returns null, the installed new handler runs
// and the request is tried again, and std::bad_alloc is thrown only when no handler is set.
// Alignment 0 selects the plain forms; a request of 0 bytes becomes 1, so each call gets a
// distinct block.
void* allocateOrThrow (std::size_t bytes, std::size_t alignment)
{
    // Recorded once, before the loop, so retries after the new handler runs do not add further
    // offences.
    AudioThreadTrap::recordOffence ("heap allocation", bytes);

    for (;;)
    {
        if (auto* pointer = alignment == 0 ? __libc_malloc (bytes == 0 ? 1 : bytes)
                                           : __libc_memalign (alignment, bytes == 0 ? 1 : bytes))
            return pointer;

        // Read on every pass because a handler may install another handler or remove itself,
        // ending the loop with bad_alloc.
        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

// The nothrow forms reuse the throwing path and turn any exception, whether bad_alloc or one
// thrown by a new handler, into nullptr.
void* allocateOrNull (std::size_t bytes, std::size_t alignment) noexcept
{
    try
    {
        return allocateOrThrow (bytes, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

/** The next definition of a C library function after ours, found once and kept. */
template <typename Function>
Function findNext (std::atomic<void*>& cache, const char* name) noexcept
{
    // Relaxed order is enough: threads that race here each call dlsym and store their result, and
    // no other data depends on the store.
    auto* function = cache.load (std::memory_order_relaxed);

    if (function == nullptr)
    {
        // RTLD_NEXT searches the modules loaded after this one, skipping the definition in this
        // file, so the call reaches the C library's version instead of recursing into the wrapper.
        function = dlsym (RTLD_NEXT, name);
        cache.store (function, std::memory_order_relaxed);
    }

    return reinterpret_cast<Function> (function);
}

// Expands to a whole function body: records the offence, gives the wrapper its own static cache
// named after the function, and calls the next definition with the forwarded arguments. The
// offence is recorded before the call, so it is counted even when the call blocks.
#define ZENVAR_FORWARD(name, what, ...)                                          \
    AudioThreadTrap::recordOffence (what, 0);                                                     \
    static std::atomic<void*> next##name { nullptr };                            \
    return findNext<decltype (&::name)> (next##name, #name) (__VA_ARGS__)
} // namespace

extern "C"
{
// The allocation functions go straight to the __libc_ entry points rather than through findNext,
// because dlsym can itself allocate and would re-enter these wrappers before the cache is filled.
ZENVAR_INTERPOSED void* malloc (std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (malloc)", bytes);
    return __libc_malloc (bytes);
}

ZENVAR_INTERPOSED void* calloc (std::size_t count, std::size_t bytes) noexcept
{
    // The product is used only in the report; __libc_calloc receives the count and size
    // separately.
    AudioThreadTrap::recordOffence ("heap allocation (calloc)", count * bytes);
    return __libc_calloc (count, bytes);
}

ZENVAR_INTERPOSED void* realloc (void* pointer, std::size_t bytes) noexcept
{
    // Counted as a reallocation whatever realloc ends up doing, including when pointer is null or
    // bytes is 0.
    AudioThreadTrap::recordOffence ("heap reallocation (realloc)", bytes);
    return __libc_realloc (pointer, bytes);
}

ZENVAR_INTERPOSED void* aligned_alloc (std::size_t alignment, std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (aligned_alloc)", bytes);
    // aligned_alloc is served by __libc_memalign, with no checks on the alignment at this point.
    return __libc_memalign (alignment, bytes);
}

ZENVAR_INTERPOSED void* memalign (std::size_t alignment, std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (memalign)", bytes);
    return __libc_memalign (alignment, bytes);
}

ZENVAR_INTERPOSED int posix_memalign (void** result, std::size_t alignment, std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (posix_memalign)", bytes);

    // Rejects an alignment that is zero, not a power of two, or not a multiple of sizeof(void*).
    // For example, 24 fails because 24 & 23 is 16, and on a 64-bit build 4 fails the multiple-of-8
    // test. The offence is recorded above, so invalid requests still count.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;

    auto* pointer = __libc_memalign (alignment, bytes);

    // The error code is returned rather than set in errno, and *result is written only on success.
    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}

ZENVAR_INTERPOSED void* valloc (std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (valloc)", bytes);
    return __libc_valloc (bytes);
}

ZENVAR_INTERPOSED void* pvalloc (std::size_t bytes) noexcept
{
    AudioThreadTrap::recordOffence ("heap allocation (pvalloc)", bytes);
    return __libc_pvalloc (bytes);
}

// free and every operator delete end in the same __libc_free, so memory from new can be released
// with free and the reverse.
ZENVAR_INTERPOSED void free (void* pointer) noexcept { freeOnAudioThreadCheck (pointer); }

//==============================================================================
// Locks and waits. JUCE's CriticalSection and std::mutex both end in pthread_mutex_lock; sleeping
// and yielding mean the callback waits for something.
ZENVAR_INTERPOSED int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    ZENVAR_FORWARD (pthread_mutex_lock, "lock (pthread_mutex_lock)", mutex);
}

ZENVAR_INTERPOSED int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    // A trylock counts as an offence even when it would succeed at once; every lock attempt on an
    // audio thread is reported.
    ZENVAR_FORWARD (pthread_mutex_trylock, "lock (pthread_mutex_trylock)", mutex);
}

ZENVAR_INTERPOSED int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* timeout) noexcept
{
    ZENVAR_FORWARD (pthread_mutex_timedlock, "lock (pthread_mutex_timedlock)", mutex, timeout);
}

ZENVAR_INTERPOSED int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    ZENVAR_FORWARD (pthread_rwlock_rdlock, "lock (pthread_rwlock_rdlock)", lock);
}

ZENVAR_INTERPOSED int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    ZENVAR_FORWARD (pthread_rwlock_wrlock, "lock (pthread_rwlock_wrlock)", lock);
}

ZENVAR_INTERPOSED int sem_wait (sem_t* semaphore)
{
    // The wait functions from here on have no noexcept, unlike the lock functions above, so an
    // exception raised inside the forwarded call can pass through the wrapper.
    ZENVAR_FORWARD (sem_wait, "wait (sem_wait)", semaphore);
}

ZENVAR_INTERPOSED int sched_yield() noexcept
{
    AudioThreadTrap::recordOffence ("wait (sched_yield)", 0);
    // Written out by hand instead of with ZENVAR_FORWARD because sched_yield takes no arguments,
    // and before C++20 a macro's variadic part needs at least one.
    static std::atomic<void*> nextsched_yield { nullptr };
    return findNext<decltype (&::sched_yield)> (nextsched_yield, "sched_yield")();
}

ZENVAR_INTERPOSED int nanosleep (const timespec* duration, timespec* remaining)
{
    ZENVAR_FORWARD (nanosleep, "wait (nanosleep)", duration, remaining);
}

ZENVAR_INTERPOSED int usleep (useconds_t microseconds)
{
    ZENVAR_FORWARD (usleep, "wait (usleep)", microseconds);
}

ZENVAR_INTERPOSED int clock_nanosleep (clockid_t clock, int flags, const timespec* duration, timespec* remaining)
{
    ZENVAR_FORWARD (clock_nanosleep, "wait (clock_nanosleep)", clock, flags, duration, remaining);
}

ZENVAR_INTERPOSED int sem_timedwait (sem_t* semaphore, const timespec* timeout)
{
    ZENVAR_FORWARD (sem_timedwait, "wait (sem_timedwait)", semaphore, timeout);
}

ZENVAR_INTERPOSED int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    ZENVAR_FORWARD (pthread_cond_wait, "wait (pthread_cond_wait)", condition, mutex);
}

ZENVAR_INTERPOSED int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* timeout)
{
    ZENVAR_FORWARD (pthread_cond_timedwait, "wait (pthread_cond_timedwait)", condition, mutex, timeout);
}

// What std::condition_variable's timed waits call with glibc 2.30 and later.
ZENVAR_INTERPOSED int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* timeout)
{
    // Its own cache and name lookup, like every forwarder, so a C library without
    // pthread_cond_clockwait would leave findNext returning null here.
    ZENVAR_FORWARD (pthread_cond_clockwait, "wait (pthread_cond_clockwait)", condition, mutex, clock, timeout);
}

// Waking a waiting thread is a system call (futex) that a lock-free hand-off does not need.
ZENVAR_INTERPOSED int pthread_cond_signal (pthread_cond_t* condition) noexcept
{
    ZENVAR_FORWARD (pthread_cond_signal, "system call (pthread_cond_signal)", condition);
}

ZENVAR_INTERPOSED int pthread_cond_broadcast (pthread_cond_t* condition) noexcept
{
    ZENVAR_FORWARD (pthread_cond_broadcast, "system call (pthread_cond_broadcast)", condition);
}

//==============================================================================
// System calls: posting a message to another thread writes to a pipe or socket, logging writes
// to a file, large allocations map memory.
ZENVAR_INTERPOSED ssize_t write (int file, const void* bytes, std::size_t numBytes)
{
    // Any write on an audio thread counts, whether to a pipe, a socket, a file or standard error.
    ZENVAR_FORWARD (write, "system call (write)", file, bytes, numBytes);
}

ZENVAR_INTERPOSED ssize_t read (int file, void* bytes, std::size_t numBytes)
{
    ZENVAR_FORWARD (read, "system call (read)", file, bytes, numBytes);
}

ZENVAR_INTERPOSED int poll (pollfd* files, nfds_t numFiles, int timeoutMilliseconds)
{
    ZENVAR_FORWARD (poll, "system call (poll)", files, numFiles, timeoutMilliseconds);
}

ZENVAR_INTERPOSED void* mmap (void* address, std::size_t length, int protection, int flags, int file, off_t offset) noexcept
{
    // The macro always reports 0 bytes, so mmap offences carry no size even though length is
    // known.
    ZENVAR_FORWARD (mmap, "system call (mmap)", address, length, protection, flags, file, offset);
}

ZENVAR_INTERPOSED int munmap (void* address, std::size_t length) noexcept
{
    ZENVAR_FORWARD (munmap, "system call (munmap)", address, length);
}
} // extern "C"

//==============================================================================
ZENVAR_INTERPOSED void* operator new (std::size_t bytes) { return allocateOrThrow (bytes, 0); }
// Every operator new form funnels into allocateOrThrow or allocateOrNull, so each C++ allocation
// is counted once and comes from __libc_malloc or __libc_memalign.
ZENVAR_INTERPOSED void* operator new[] (std::size_t bytes) { return allocateOrThrow (bytes, 0); }
ZENVAR_INTERPOSED void* operator new (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes, 0); }
ZENVAR_INTERPOSED void* operator new[] (std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull (bytes, 0); }
// The aligned forms pass the alignment on to __libc_memalign; alignment 0 would instead select
// __libc_malloc.
ZENVAR_INTERPOSED void* operator new (std::size_t bytes, std::align_val_t alignment) { return allocateOrThrow (bytes, (std::size_t) alignment); }
ZENVAR_INTERPOSED void* operator new[] (std::size_t bytes, std::align_val_t alignment) { return allocateOrThrow (bytes, (std::size_t) alignment); }
ZENVAR_INTERPOSED void* operator new (std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (bytes, (std::size_t) alignment); }
ZENVAR_INTERPOSED void* operator new[] (std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (bytes, (std::size_t) alignment); }

// Each delete form, sized, aligned or nothrow, discards those extra arguments, since __libc_free
// releases blocks from __libc_malloc and __libc_memalign alike.
ZENVAR_INTERPOSED void operator delete (void* pointer) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete[] (void* pointer) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete (void* pointer, const std::nothrow_t&) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { freeOnAudioThreadCheck (pointer); }
// The size given to sized delete is not checked against the block; only the pointer is used.
ZENVAR_INTERPOSED void operator delete (void* pointer, std::size_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete[] (void* pointer, std::size_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete (void* pointer, std::align_val_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete[] (void* pointer, std::align_val_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { freeOnAudioThreadCheck (pointer); }
ZENVAR_INTERPOSED void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { freeOnAudioThreadCheck (pointer); }
// The last of twelve delete forms, all identical in effect: count a non-null release on an audio
// thread, then free through the C library.
ZENVAR_INTERPOSED void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { freeOnAudioThreadCheck (pointer); }
#endif
