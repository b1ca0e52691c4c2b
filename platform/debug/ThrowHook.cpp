// The program's own definition of the C++ run time's throw entry: the dynamic linker binds every
// throw of the process (ours, the run time's, the shared libraries') to it, and it forwards to
// the run time's own definition once the notifier has seen the throw.
//
// This file includes nothing but the headers below, and repeats the declarations of ThrowHook.h
// instead of including it: any header that brings a `throw` into this translation unit before
// the definition of __cxa_throw makes the compiler declare the entry on its own and breaks the
// build.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace throwhook {

using Notifier = void (*)();
void SetNotifier(Notifier notifier);
int LastStack(void** frames, int capacity);

namespace {

constexpr int MaxFrames = 128;

Notifier notifierFn = nullptr;

// Per thread: the stack of the last notified throw, and whether the thread is inside the
// notifier right now (a throw made while notifying is passed on without a second notification).
thread_local void* lastFrames[MaxFrames];
thread_local int lastCount = 0;
thread_local bool notifying = false;

using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFn RealThrow() {
    static ThrowFn real = nullptr;
    ThrowFn fn = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (!fn) {
        // dlsym's result is an object pointer; the run time's entry is a function.
        void* symbol = dlsym(RTLD_NEXT, "__cxa_throw");
        __builtin_memcpy(&fn, &symbol, sizeof fn);
        __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

// Whether a return address lies in the throw entry below.
bool InThrowEntry(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_saddr) return false;
    ThrowFn entry = &__cxxabiv1::__cxa_throw;
    void* start;
    __builtin_memcpy(&start, &entry, sizeof start);
    return info.dli_saddr == start;
}

void Notify() {
    const Notifier notifier = __atomic_load_n(&notifierFn, __ATOMIC_ACQUIRE);
    if (!notifier || notifying) return;
    notifying = true;
    // The listing starts at the code that threw, after the throw entry's own frame (how many
    // frames lie above it depends on inlining and on the sanitizers' interceptors).
    constexpr int Own = 4;
    void* frames[MaxFrames + Own];
    const int count = backtrace(frames, MaxFrames + Own);
    int first = 0;
    for (int i = 0; i < count && i < Own; ++i)
        if (InThrowEntry(frames[i])) {
            first = i + 1;
            break;
        }
    lastCount = count - first < MaxFrames ? count - first : MaxFrames;
    for (int i = 0; i < lastCount; ++i)
        lastFrames[i] = frames[first + i];
    try {
        notifier();
    } catch (...) {
        // Logging must never change what the program throws.
    }
    notifying = false;
}

} // namespace

void SetNotifier(Notifier notifier) {
    __atomic_store_n(&notifierFn, notifier, __ATOMIC_RELEASE);
}

int LastStack(void** frames, int capacity) {
    const int count = lastCount < capacity ? lastCount : capacity;
    for (int i = 0; i < count; ++i)
        frames[i] = lastFrames[i];
    return count;
}

} // namespace throwhook

namespace __cxxabiv1 {

extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    throwhook::Notify();
    const throwhook::ThrowFn real = throwhook::RealThrow();
    if (!real) __builtin_trap();
    real(object, type, destructor);
    __builtin_unreachable();
}

} // namespace __cxxabiv1
