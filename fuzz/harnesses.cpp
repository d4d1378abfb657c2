/*
 * Joins the four harness groups into one table, finds entries by exact name, and records failed
 * checks in a Probe without stopping the harness, so one input can yield several findings.
 */
#include "fuzz/harnesses.h"

#include "core/models/json/json_text.h"

namespace corvane_fuzz {

void Probe::utf8(std::string_view what, std::string_view text) {
    if (!corvane_json::is_valid_utf8(text)) findings_.push_back(std::string(what) + ": text is not UTF-8");
}

void Probe::expect(bool ok, std::string_view what) {
    if (!ok) findings_.emplace_back(what);
}

std::span<const Harness> harnesses() {
    // Built on first use and not changed afterwards, so pointers from find_harness stay valid.
    static const std::vector<Harness> all = [] {
        std::vector<Harness> out;
        for (auto group : {document_harnesses(), connector_harnesses(), bridge_harnesses(), daemon_harnesses()})
            out.insert(out.end(), group.begin(), group.end());
        return out;
    }();
    return all;
}

const Harness* find_harness(std::string_view name) {
    for (const auto& h : harnesses()) {
        if (h.name == name) return &h;
    }
    return nullptr;
}

}  // namespace corvane_fuzz
