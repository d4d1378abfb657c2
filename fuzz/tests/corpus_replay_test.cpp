// Replays fuzz/corpus/<harness>/ through each harness: the seeds from the
// test fixtures and every input a fuzzer run ever found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/harnesses.h"
#include "testing/build_paths.h"

namespace {

namespace fs = std::filesystem;
using corvane_fuzz::Probe;

const fs::path kCorpus = ::corvane::testing::buildPath("fuzz_corpus");

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> harness_names() {
    std::vector<std::string> names;
    for (const auto& h : corvane_fuzz::harnesses()) names.emplace_back(h.name);
    return names;
}

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryInputPasses) {
    const auto* harness = corvane_fuzz::find_harness(GetParam());
    ASSERT_NE(harness, nullptr);
    const fs::path dir = kCorpus / GetParam();
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    EXPECT_FALSE(inputs.empty()) << "no seeds for " << GetParam();
    for (const auto& path : inputs) {
        const auto bytes = read_bytes(path);
        Probe probe;
        harness->run(corvane_fuzz::Bytes(bytes.data(), bytes.size()), probe);
        for (const auto& finding : probe.findings()) ADD_FAILURE() << path.filename() << ": " << finding;
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, CorpusReplay, ::testing::ValuesIn(harness_names()),
                         [](const auto& info) { return info.param; });

TEST(CorpusLayout, EveryFolderBelongsToAHarness) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.is_directory()) folders.insert(entry.path().filename());
    const auto names = harness_names();
    EXPECT_EQ(folders, std::set<std::string>(names.begin(), names.end()));
}

}  // namespace
