// Windows: the trap's versions of the heap, lock, wait and system functions a plug-in's DLL imports
// from Windows and its C run-time, and the rewriting of that DLL's import table that makes it call
// them. Each version reports to AudioThreadTrap and forwards to the function the table held before.

#include "reliability/AudioThreadTrap.h"

#if defined(_WIN32)

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

using zenvar::test::AudioThreadTrap;

namespace
{
// The function each import named here pointed to before it was redirected.
struct Original
{
    // Each slot stays null until redirectEntry first rewrites an import of that name, and it is
    // filled before the entry is changed. A trapped function is reached only through a rewritten
    // entry, so its slot is already set whenever it runs.
    void* (__cdecl* malloc) (size_t) = nullptr;
    void* (__cdecl* calloc) (size_t, size_t) = nullptr;
    void* (__cdecl* realloc) (void*, size_t) = nullptr;
    void (__cdecl* free) (void*) = nullptr;
    void* (__cdecl* alignedMalloc) (size_t, size_t) = nullptr;
    void* (__cdecl* alignedRealloc) (void*, size_t, size_t) = nullptr;
    void (__cdecl* alignedFree) (void*) = nullptr;
    LPVOID (WINAPI* heapAlloc) (HANDLE, DWORD, SIZE_T) = nullptr;
    LPVOID (WINAPI* heapReAlloc) (HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
    BOOL (WINAPI* heapFree) (HANDLE, DWORD, LPVOID) = nullptr;
    void (WINAPI* enterCriticalSection) (LPCRITICAL_SECTION) = nullptr;
    BOOL (WINAPI* tryEnterCriticalSection) (LPCRITICAL_SECTION) = nullptr;
    void (WINAPI* acquireSRWLockExclusive) (PSRWLOCK) = nullptr;
    void (WINAPI* acquireSRWLockShared) (PSRWLOCK) = nullptr;
    DWORD (WINAPI* waitForSingleObject) (HANDLE, DWORD) = nullptr;
    DWORD (WINAPI* waitForSingleObjectEx) (HANDLE, DWORD, BOOL) = nullptr;
    DWORD (WINAPI* waitForMultipleObjects) (DWORD, const HANDLE*, BOOL, DWORD) = nullptr;
    BOOL (WINAPI* sleepConditionVariableCS) (PCONDITION_VARIABLE, PCRITICAL_SECTION, DWORD) = nullptr;
    BOOL (WINAPI* sleepConditionVariableSRW) (PCONDITION_VARIABLE, PSRWLOCK, DWORD, ULONG) = nullptr;
    void (WINAPI* sleep) (DWORD) = nullptr;
    DWORD (WINAPI* sleepEx) (DWORD, BOOL) = nullptr;
    BOOL (WINAPI* switchToThread)() = nullptr;
    BOOL (WINAPI* setEvent) (HANDLE) = nullptr;
    BOOL (WINAPI* writeFile) (HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
    BOOL (WINAPI* postMessageA) (HWND, UINT, WPARAM, LPARAM) = nullptr;
    BOOL (WINAPI* postMessageW) (HWND, UINT, WPARAM, LPARAM) = nullptr;
} original;

// Each trapped function reports before it forwards, so an offence is recorded even when the real
// call then fails. For calloc the reported size is the product, so calloc (4, 16) reports 64
// bytes.
void* __cdecl trappedMalloc (size_t bytes) { AudioThreadTrap::recordOffence ("heap allocation (malloc)", bytes); return original.malloc (bytes); }
void* __cdecl trappedCalloc (size_t count, size_t bytes) { AudioThreadTrap::recordOffence ("heap allocation (calloc)", count * bytes); return original.calloc (count, bytes); }
void* __cdecl trappedRealloc (void* pointer, size_t bytes) { AudioThreadTrap::recordOffence ("heap reallocation (realloc)", bytes); return original.realloc (pointer, bytes); }

void __cdecl trappedFree (void* pointer)
{
    // Freeing a null pointer does nothing in C, so it is not reported, but it is still forwarded.
    if (pointer != nullptr)
        AudioThreadTrap::recordOffence ("heap deallocation (free)", 0);

    original.free (pointer);
}

// The alignment is forwarded unchanged and is not part of the report; only the byte count is.
void* __cdecl trappedAlignedMalloc (size_t bytes, size_t alignment) { AudioThreadTrap::recordOffence ("heap allocation (_aligned_malloc)", bytes); return original.alignedMalloc (bytes, alignment); }
void* __cdecl trappedAlignedRealloc (void* pointer, size_t bytes, size_t alignment) { AudioThreadTrap::recordOffence ("heap reallocation (_aligned_realloc)", bytes); return original.alignedRealloc (pointer, bytes, alignment); }

void __cdecl trappedAlignedFree (void* pointer)
{
    // As in trappedFree, a null pointer is forwarded but not reported.
    if (pointer != nullptr)
        AudioThreadTrap::recordOffence ("heap deallocation (_aligned_free)", 0);

    original.alignedFree (pointer);
}

// The heap handle and flags pass through untouched; only the requested size reaches the report.
LPVOID WINAPI trappedHeapAlloc (HANDLE heap, DWORD flags, SIZE_T bytes) { AudioThreadTrap::recordOffence ("heap allocation (HeapAlloc)", bytes); return original.heapAlloc (heap, flags, bytes); }
LPVOID WINAPI trappedHeapReAlloc (HANDLE heap, DWORD flags, LPVOID pointer, SIZE_T bytes) { AudioThreadTrap::recordOffence ("heap reallocation (HeapReAlloc)", bytes); return original.heapReAlloc (heap, flags, pointer, bytes); }
// Deallocations report a size of 0, because the call does not give one.
BOOL WINAPI trappedHeapFree (HANDLE heap, DWORD flags, LPVOID pointer) { AudioThreadTrap::recordOffence ("heap deallocation (HeapFree)", 0); return original.heapFree (heap, flags, pointer); }

// Locks are reported before the real call, so an uncontended lock that returns at once counts as
// much as one that blocks.
void WINAPI trappedEnterCriticalSection (LPCRITICAL_SECTION section) { AudioThreadTrap::recordOffence ("lock (EnterCriticalSection)", 0); original.enterCriticalSection (section); }
BOOL WINAPI trappedTryEnterCriticalSection (LPCRITICAL_SECTION section) { AudioThreadTrap::recordOffence ("lock (TryEnterCriticalSection)", 0); return original.tryEnterCriticalSection (section); }
void WINAPI trappedAcquireSRWLockExclusive (PSRWLOCK lock) { AudioThreadTrap::recordOffence ("lock (AcquireSRWLockExclusive)", 0); original.acquireSRWLockExclusive (lock); }
void WINAPI trappedAcquireSRWLockShared (PSRWLOCK lock) { AudioThreadTrap::recordOffence ("lock (AcquireSRWLockShared)", 0); original.acquireSRWLockShared (lock); }

// Every wait reports 0 as its size, whatever the timeout, so a zero timeout is an offence too.
DWORD WINAPI trappedWaitForSingleObject (HANDLE object, DWORD milliseconds) { AudioThreadTrap::recordOffence ("wait (WaitForSingleObject)", 0); return original.waitForSingleObject (object, milliseconds); }
DWORD WINAPI trappedWaitForSingleObjectEx (HANDLE object, DWORD milliseconds, BOOL alertable) { AudioThreadTrap::recordOffence ("wait (WaitForSingleObjectEx)", 0); return original.waitForSingleObjectEx (object, milliseconds, alertable); }
DWORD WINAPI trappedWaitForMultipleObjects (DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds) { AudioThreadTrap::recordOffence ("wait (WaitForMultipleObjects)", 0); return original.waitForMultipleObjects (count, objects, all, milliseconds); }
BOOL WINAPI trappedSleepConditionVariableCS (PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD milliseconds) { AudioThreadTrap::recordOffence ("wait (SleepConditionVariableCS)", 0); return original.sleepConditionVariableCS (condition, section, milliseconds); }
BOOL WINAPI trappedSleepConditionVariableSRW (PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds, ULONG flags) { AudioThreadTrap::recordOffence ("wait (SleepConditionVariableSRW)", 0); return original.sleepConditionVariableSRW (condition, lock, milliseconds, flags); }
void WINAPI trappedSleep (DWORD milliseconds) { AudioThreadTrap::recordOffence ("wait (Sleep)", 0); original.sleep (milliseconds); }
DWORD WINAPI trappedSleepEx (DWORD milliseconds, BOOL alertable) { AudioThreadTrap::recordOffence ("wait (SleepEx)", 0); return original.sleepEx (milliseconds, alertable); }
BOOL WINAPI trappedSwitchToThread() { AudioThreadTrap::recordOffence ("wait (SwitchToThread)", 0); return original.switchToThread(); }

// Signalling, file writes and posted messages are grouped as "system call" rather than as waits,
// though none of them is asked to block here.
BOOL WINAPI trappedSetEvent (HANDLE event) { AudioThreadTrap::recordOffence ("system call (SetEvent)", 0); return original.setEvent (event); }
BOOL WINAPI trappedWriteFile (HANDLE file, LPCVOID bytes, DWORD numBytes, LPDWORD written, LPOVERLAPPED overlapped) { AudioThreadTrap::recordOffence ("system call (WriteFile)", 0); return original.writeFile (file, bytes, numBytes, written, overlapped); }
BOOL WINAPI trappedPostMessageA (HWND window, UINT message, WPARAM w, LPARAM l) { AudioThreadTrap::recordOffence ("system call (PostMessageA)", 0); return original.postMessageA (window, message, w, l); }
BOOL WINAPI trappedPostMessageW (HWND window, UINT message, WPARAM w, LPARAM l) { AudioThreadTrap::recordOffence ("system call (PostMessageW)", 0); return original.postMessageW (window, message, w, l); }

// One row per import name: the name to match in the import table, the trapped function to put
// there, and the Original slot that receives the address the table held.
struct Redirection
{
    const char* name;
    void* replacement;
    void** original;
};

// Both arguments deduce Function, so a trapped function whose signature differs from its slot's
// type fails to compile instead of being cast silently.
template <typename Function>
Redirection redirect (const char* name, Function replacement, Function& originalSlot)
{
    // Storing the slot's address, not its value, lets redirectEntry fill the slot later through
    // the row.
    return { name, reinterpret_cast<void*> (replacement), reinterpret_cast<void**> (&originalSlot) };
}

// The names are compared exactly and case-sensitively against the module's import names. No two
// rows share a name, so an import matches at most one row.
const Redirection redirections[] {
    redirect ("malloc", &trappedMalloc, original.malloc),
    redirect ("calloc", &trappedCalloc, original.calloc),
    redirect ("realloc", &trappedRealloc, original.realloc),
    redirect ("free", &trappedFree, original.free),
    redirect ("_aligned_malloc", &trappedAlignedMalloc, original.alignedMalloc),
    redirect ("_aligned_realloc", &trappedAlignedRealloc, original.alignedRealloc),
    redirect ("_aligned_free", &trappedAlignedFree, original.alignedFree),
    redirect ("HeapAlloc", &trappedHeapAlloc, original.heapAlloc),
    redirect ("HeapReAlloc", &trappedHeapReAlloc, original.heapReAlloc),
    redirect ("HeapFree", &trappedHeapFree, original.heapFree),
    redirect ("EnterCriticalSection", &trappedEnterCriticalSection, original.enterCriticalSection),
    redirect ("TryEnterCriticalSection", &trappedTryEnterCriticalSection, original.tryEnterCriticalSection),
    redirect ("AcquireSRWLockExclusive", &trappedAcquireSRWLockExclusive, original.acquireSRWLockExclusive),
    redirect ("AcquireSRWLockShared", &trappedAcquireSRWLockShared, original.acquireSRWLockShared),
    redirect ("WaitForSingleObject", &trappedWaitForSingleObject, original.waitForSingleObject),
    redirect ("WaitForSingleObjectEx", &trappedWaitForSingleObjectEx, original.waitForSingleObjectEx),
    redirect ("WaitForMultipleObjects", &trappedWaitForMultipleObjects, original.waitForMultipleObjects),
    redirect ("SleepConditionVariableCS", &trappedSleepConditionVariableCS, original.sleepConditionVariableCS),
    redirect ("SleepConditionVariableSRW", &trappedSleepConditionVariableSRW, original.sleepConditionVariableSRW),
    redirect ("Sleep", &trappedSleep, original.sleep),
    redirect ("SleepEx", &trappedSleepEx, original.sleepEx),
    redirect ("SwitchToThread", &trappedSwitchToThread, original.switchToThread),
    redirect ("SetEvent", &trappedSetEvent, original.setEvent),
    redirect ("WriteFile", &trappedWriteFile, original.writeFile),
    redirect ("PostMessageA", &trappedPostMessageA, original.postMessageA),
    redirect ("PostMessageW", &trappedPostMessageW, original.postMessageW),
};

/** Points one import table entry at `replacement`, keeping the first function it held. */
bool redirectEntry (IMAGE_THUNK_DATA& entry, const Redirection& redirection)
{
    // Receives the page's protection so that it can be put back once the entry has been written.
    DWORD oldProtection = 0;

    // The entry is made writable first, because the import address table may sit in read-only
    // memory. If that fails, the entry and the slot are left untouched and the import goes
    // uncounted.
    if (! VirtualProtect (&entry.u1.Function, sizeof (entry.u1.Function), PAGE_READWRITE, &oldProtection))
        return false;

    // Only the first address is kept. A second pass over the same module would find the trapped
    // function in the entry, and storing that would make the trap forward to itself without end.
    if (*redirection.original == nullptr)
        *redirection.original = reinterpret_cast<void*> (entry.u1.Function);

    entry.u1.Function = reinterpret_cast<ULONG_PTR> (redirection.replacement);
    // Restores the earlier protection; its result is not checked and does not change the return
    // value.
    VirtualProtect (&entry.u1.Function, sizeof (entry.u1.Function), oldProtection, &oldProtection);
    return true;
}
} // namespace

namespace zenvar::test
{
// Returns how many import entries were rewritten. A module that imports malloc from two libraries
// counts 2, and a repeated call on the same module counts its entries again without changing any
// Original slot.
int AudioThreadTrap::trapImportsOf (void* module)
{
    // module is taken as the base of a mapped image; headers and tables are reached by adding
    // their relative addresses to it.
    auto* base = static_cast<unsigned char*> (module);
    const auto& dosHeader = *reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    // e_lfanew is the offset from the base to the NT headers. IMAGE_NT_HEADERS is the type for the
    // build's own word size, so the layout read is that of this process's modules.
    const auto& ntHeaders = *reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dosHeader.e_lfanew);
    const auto& importDirectory = ntHeaders.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int numRedirected = 0;

    // A module without an import directory has nothing to rewrite.
    if (importDirectory.VirtualAddress == 0)
        return 0;

    // The descriptor list ends with an entry whose Name is 0, one descriptor per imported library.
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + importDirectory.VirtualAddress);
         library->Name != 0; ++library)
    {
        // The names are read from the lookup table; the addresses the module calls through are in
        // the address table, entry for entry.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + (library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk));
        // The address table is the one written, since the module's calls go through it.
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*> (base + library->FirstThunk);

        // A zero entry ends a library's list; both pointers advance together to keep a name paired
        // with its address.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses)
        {
            // Imports by ordinal carry no name to match, so they are left as they are.
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;

            const auto* import = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);

            // An entry counts only if its name matches and redirectEntry succeeds.
            for (const auto& redirection : redirections)
                if (std::strcmp (reinterpret_cast<const char*> (import->Name), redirection.name) == 0 && redirectEntry (*addresses, redirection))
                    ++numRedirected;
        }
    }

    return numRedirected;
}
} // namespace zenvar::test

#endif
