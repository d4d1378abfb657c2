// Untrusted bytes with ill-formed UTF-8 into every reader: whatever a reader
// answers, each text it hands out is UTF-8 (the probe of every harness checks
// that), so nothing the core says can stop the bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/harnesses.h"

namespace {

using corvane_fuzz::Probe;

// Placed where a reader quotes bytes back: inside keys and strings, as a
// broken literal, after a valid document, and in the bridge's text arguments.
const std::vector<std::string> kHostile = {
    "tru\xC3\xA9",
    "[\xFF]",
    "{\"\xC0\xAF\":1}",                      // overlong solidus as a key
    "{\"a\":\"\xE0\x80\xAF\"}",              // three-byte overlong
    "{\"a\":\"\xED\xA0\x80\"}",              // an encoded surrogate
    "{\"a\":\"\xF4\x90\x80\x80\"}",          // past U+10FFFF
    "{\"data\":[{\"x\":\"\xF8\x88\x80\x80\x80\"}]}",
    "{\"five_hour\":{\"utilization\":1,\"resets_at\":\"2026-\xC3\"}}",
    "{\"schemaVersion\":2,\"providers\":[{\"stableProviderID\":\"\xED\xBF\xBF\"}]}",
    "{\"schemaVersion\":3,\"providers\":[\xC3]}",
    "{\"type\":\"assistant\",\"message\":{\"model\":\"m\xE2\x82\",\"usage\":{\"input_tokens\":1}}}",
    "{\"providers\":[{\"id\":\"p\",\"displayName\":\"\xC3\x28\"}]}",
    std::string("{}\0\xFF", 4),
    "\"abc\xE2\x82",
};

TEST(HostileText, EveryReaderAnswersInUtf8) {
    for (const auto& harness : corvane_fuzz::harnesses()) {
        for (const auto& text : kHostile) {
            // The bridge harness takes a selector first: try every call.
            const int selectors = harness.name == "bridge_arguments" ? 14 : 1;
            for (int selector = 0; selector < selectors; ++selector) {
                std::string input = selectors > 1 ? std::string(1, static_cast<char>(selector)) + text : text;
                Probe probe;
                harness.run(corvane_fuzz::Bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
                            probe);
                for (const auto& finding : probe.findings())
                    ADD_FAILURE() << harness.name << " [" << selector << "] " << finding;
            }
        }
    }
}

}  // namespace
