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

// The daemon's seeds reach a session issued by each pairing, in both
// protocols, and use it at once for the snapshot and the event stream; and a
// bad body that quotes a stored session's key or token back to its sender.
TEST(DaemonSeeds, ReachAnIssuedSessionsSnapshotAndEventStream) {
    // Fixed by the harness's secret and clock: the session phone-new is issued.
    const std::string issued =
        "cGhvbmUtbmV3OjE4MDAwMDAwMDA6MmVkYjQ3YTEyNzE2YTUxZTI0OTMxM2E5MTU3ODMyNmIwY2YxMTUyNDg1MzdjNzFlNjFjNjUyMGYy"
        "YjI4OWU3ZA==";
    const fs::path dir = kCorpus / "daemon_requests";
    int issuing = 0;
    int quoting = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        const auto bytes = read_bytes(entry.path());
        const std::string answer = corvane_fuzz::daemon_answer(corvane_fuzz::Bytes(bytes.data(), bytes.size()));
        if (name.find("-issued-use") != std::string::npos) {
            ++issuing;
            EXPECT_NE(answer.find(issued), std::string::npos) << name << ": no session issued";
            EXPECT_NE(answer.find("\"snapshotContentAt\""), std::string::npos) << name << ": no snapshot";
            EXPECT_NE(answer.find("event: snapshot\ndata: "), std::string::npos) << name << ": no event";
        } else if (name.find("bad-json-carries") != std::string::npos) {
            ++quoting;
            EXPECT_NE(answer.find("Failed to parse the request body as JSON"), std::string::npos) << name;
        }
    }
    EXPECT_GE(issuing, 4);
    EXPECT_EQ(quoting, 2);
}

TEST(CorpusLayout, EveryFolderBelongsToAHarness) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.is_directory()) folders.insert(entry.path().filename());
    const auto names = harness_names();
    EXPECT_EQ(folders, std::set<std::string>(names.begin(), names.end()));
}

}  // namespace
