// Fuzz harnesses of the core's readers: each takes arbitrary bytes, hands
// them to one reader the way an untrusted source would, and checks what the
// reader answers (every text it gives back is UTF-8, what it accepts reads
// back the same). The same code runs under libFuzzer (fuzz_main.cpp) and,
// compiled with the normal compiler, replays the regression corpus in the
// test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_fuzz {

// Collects what a harness found wrong for one input.
class Probe {
public:
    // A text the core hands out: must be well-formed UTF-8.
    void utf8(std::string_view what, std::string_view text);
    void expect(bool ok, std::string_view what);

    const std::vector<std::string>& findings() const { return findings_; }

private:
    std::vector<std::string> findings_;
};

using Bytes = std::span<const std::uint8_t>;
using HarnessFn = void (*)(Bytes input, Probe& probe);

struct Harness {
    std::string_view name;  // also the corpus folder: fuzz/corpus/<name>
    HarnessFn run;
};

std::span<const Harness> harnesses();
const Harness* find_harness(std::string_view name);

inline std::string_view as_text(Bytes b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// Each group of harnesses, defined beside the readers it drives.
std::span<const Harness> document_harnesses();
std::span<const Harness> connector_harnesses();
std::span<const Harness> bridge_harnesses();
std::span<const Harness> daemon_harnesses();

// Every byte the daemon wrote for one daemon_requests input.
std::string daemon_answer(Bytes input);

}  // namespace corvane_fuzz
