// A library whose own code frees with a sized delete of the wrong size, as
// the web engine's does, and which calls back into code of the program, as
// the engine calls an overridden virtual or a callback.
#include <cstddef>
#include <new>

extern "C" __attribute__((visibility("default"), noinline)) void sizedDeleteFixtureFreesWrongSize() {
    void* volatile allocation = ::operator new(32);
    ::operator delete(allocation, std::size_t{16});
}

// Hands `program` 32 bytes to free.
extern "C" __attribute__((visibility("default"), noinline)) void sizedDeleteFixtureCalls(void (*program)(void*)) {
    program(::operator new(32));
}
