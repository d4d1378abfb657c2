// libFuzzer entry of one harness, chosen when the executable is built.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harnesses.h"

#ifndef CORVANE_FUZZ_HARNESS
#error "CORVANE_FUZZ_HARNESS names the harness this executable runs"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const corvane_fuzz::Harness* harness = [] {
        const auto* h = corvane_fuzz::find_harness(CORVANE_FUZZ_HARNESS);
        if (h == nullptr) {
            std::fprintf(stderr, "no harness named %s\n", CORVANE_FUZZ_HARNESS);
            std::abort();
        }
        return h;
    }();
    corvane_fuzz::Probe probe;
    harness->run(corvane_fuzz::Bytes(data, size), probe);
    if (!probe.findings().empty()) {
        for (const auto& f : probe.findings()) std::fprintf(stderr, "finding: %s\n", f.c_str());
        std::abort();  // libFuzzer keeps the input as a crash
    }
    return 0;
}
