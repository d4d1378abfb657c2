// The core's canonical JSON on a document file, for the side-by-side run in
// canonical-vs-canonicalize/.
//
//     canonical_json_file write FILE        writes the shared ~100 KB document
//     canonical_json_file print FILE        prints FILE's canonical bytes
//     canonical_json_file time FILE ROUNDS  prints the median milliseconds of
//                                           parse, canonical bytes and both
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/models/json/canonical_json.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"

#include "canonical_document.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s write|print|time FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "write") {
        std::ofstream(argv[2], std::ios::binary) << corvane_json::write_json_tree(corvane_bench::usage_truth_like_document());
        return 0;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (mode == "print") {
        auto tree = corvane_json::parse_json_tree(text);
        if (!tree) return 1;
        auto bytes = corvane_json::canonical_json_bytes(*tree);
        if (!bytes) return 1;
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        return 0;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    std::vector<double> parse, canonical, both;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        auto tree = corvane_json::parse_json_tree(text);
        const double p = ms_since(t0);
        if (!tree) return 1;
        const auto t1 = Clock::now();
        auto bytes = corvane_json::canonical_json_bytes(*tree);
        const double c = ms_since(t1);
        if (!bytes) return 1;
        parse.push_back(p);
        canonical.push_back(c);
        both.push_back(p + c);
    }
    std::printf("%.4f %.4f %.4f\n", median_ms(parse), median_ms(canonical), median_ms(both));
    return 0;
}
