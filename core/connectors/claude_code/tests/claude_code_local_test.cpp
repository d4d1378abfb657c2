// Claude Code local logs: fixture trees under a private HOME, in the shape the
// assistant writes them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "core/connectors/claude_code/claude_code_local.h"
#include "core/connectors/secrets/vault.h"
#include "testing/test_root.h"

using namespace corvane_connectors;
using namespace corvane_connectors::claude_code_local;
using namespace date::literals;
namespace fs = std::filesystem;

namespace {

// One assistant line as the assistant writes it.
std::string assistant(std::string uuid, std::string messageId, std::string requestId, std::string timestamp,
                      std::string usage, std::string block = "text", std::string model = "claude-sonnet-4-5") {
    // Both ids and the uuid are pasted in as raw JSON, so callers bring their own quotes and can
    // pass null or a bare number. The timestamp, model and block type get their quotes here.
    std::string line = R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/u/app",)"
                       R"("sessionId":"s1","version":"1.0.0","type":"assistant",)";
    line += R"("message":{"id":)" + messageId + R"(,"type":"message","role":"assistant","model":")" + model +
            R"(","content":[{"type":")" + block + R"(","text":"…"}],"stop_reason":null,"usage":)" + usage + "},";
    // An empty argument leaves the member out altogether, which is not the same as a non-string
    // value. Without a uuid the key falls back to the request id, while a numeric uuid blocks that
    // fallback and leaves the line without a key.
    if (!requestId.empty()) line += R"("requestId":)" + requestId + ",";
    if (!uuid.empty()) line += R"("uuid":)" + uuid + ",";
    line += R"("timestamp":")" + timestamp + R"("})";
    return line;
}

// The arguments come in a different order from the members they fill: output is second here but
// last among the counts. The reader adds the other three into one input figure, so usage(10, 420,
// 200, 3000) reads as 3210 in and 420 out.
std::string usage(int input, int output, int cacheCreation = 0, int cacheRead = 0) {
    return R"({"input_tokens":)" + std::to_string(input) + R"(,"cache_creation_input_tokens":)" +
           std::to_string(cacheCreation) + R"(,"cache_read_input_tokens":)" + std::to_string(cacheRead) +
           R"(,"output_tokens":)" + std::to_string(output) + R"(,"service_tier":"standard"})";
}

const std::string kUserLine =
    R"({"type":"user","message":{"role":"user","content":"fix the build"},"uuid":"u-0","timestamp":"2025-03-10T09:00:00.000Z"})";
const std::string kSummaryLine = R"({"type":"summary","summary":"Build fix","leafUuid":"a-3"})";

// Both ends count, so records from the whole of 31 March UTC still fall inside.
const DateRange kMarch{2025_y / 3 / 1, 2025_y / 3 / 31};

// The default connector looks up HOME each time it needs its root, not when it is built. Pointing
// HOME at a fresh directory before each test is therefore enough to steer every connector made
// without a root.
class ClaudeCodeLogs : public corvane::testing::IsolatedStorageTest {
protected:
    fs::path home;
    fs::path projects;
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        home = makeTempDir("home");
        projects = home / ".claude" / "projects";
        fs::create_directories(projects);
        ::setenv("HOME", home.c_str(), 1);
    }
    // Binary mode puts CRLF endings and malformed bytes on disk exactly as given. The temporary
    // stream closes at the end of its statement, so the bytes are written out before a fetch
    // starts. A second write to the same path replaces the file.
    void write(const fs::path& relative, const std::string& bytes) {
        const fs::path p = projects / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // EXPECT_TRUE lets the function go on after a failure, so the value is taken only when the
    // result is ok and an empty list stands in otherwise.
    std::vector<UsageRecord> fetch(DateRange range = kMarch) const {
        auto r = ClaudeCodeLocalConnector().fetch_usage(range);
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : std::vector<UsageRecord>{};
    }
};

TEST_F(ClaudeCodeLogs, ThreeBlockResponseCountsOnceWithItsLargestUsage) {
    // Thinking, text and tool use of one response: own uuids, same message id
    // and request id; the first block was written with partial counts.
    const std::string t = "2025-03-10T09:00:05.120Z";
    // The token totals of the three copies are 3211, 3630 and 3630. The second replaces the first,
    // and the third is not larger, so it changes nothing. The last line has no line ending, which
    // covers the reader's exit at the end of the text.
    write("-home-u-app/s1.jsonl",
          kSummaryLine + "\r\n" + kUserLine + "\r\n" +
              assistant(R"("a-1")", R"("msg_01")", R"("req_01")", t, usage(10, 1, 200, 3000), "thinking") + "\r\n" +
              assistant(R"("a-2")", R"("msg_01")", R"("req_01")", t, usage(10, 420, 200, 3000), "text") + "\r\n" +
              assistant(R"("a-3")", R"("msg_01")", R"("req_01")", t, usage(10, 420, 200, 3000), "tool_use") +
              "\r\n" + assistant(R"("a-4")", R"("msg_02")", R"("req_02")", t, usage(5, 7)));
    const auto records = fetch();
    ASSERT_EQ(records.size(), 2u);
    // 10 fresh, 200 cache creation and 3000 cache read tokens make 3210.
    EXPECT_EQ(records[0].inputTokens, 3210u);
    EXPECT_EQ(records[0].outputTokens, 420u);
    EXPECT_EQ(records[0].model, "claude-sonnet-4-5");
    EXPECT_EQ(records[0].providerId, "claude_code_local");
    EXPECT_EQ(records[0].confidence, Confidence::Estimated);
    EXPECT_FALSE(records[0].costUsd.has_value());
    EXPECT_EQ(records[0].timestamp,
              date::sys_days{2025_y / 3 / 10} + std::chrono::hours{9} + std::chrono::seconds{5} +
                  std::chrono::milliseconds{120});
    // The slot of msg_01 keeps its place when its content is replaced, so msg_02 stays second.
    EXPECT_EQ(records[1].outputTokens, 7u);
}

TEST_F(ClaudeCodeLogs, ResumedSessionAndSubAgentCopiesCountOnce) {
    const std::string first = assistant(R"("a-1")", R"("msg_01")", R"("req_01")", "2025-03-10T09:00:05Z", usage(1, 10));
    const std::string second = assistant(R"("a-2")", R"("msg_02")", R"("req_02")", "2025-03-10T09:01:00Z", usage(2, 20));
    write("proj/s1.jsonl", first + "\n" + second + "\n");
    // The resumed session copies the earlier lines under new uuids, then goes on.
    const std::string copied = assistant(R"("b-1")", R"("msg_01")", R"("req_01")", "2025-03-10T09:00:05Z", usage(1, 10));
    // This is the one line of the resumed file with a new message id, so it alone adds a record.
    const std::string fresh = assistant(R"("b-9")", R"("msg_03")", R"("req_03")", "2025-03-11T08:00:00Z", usage(3, 30));
    write("proj/s2.jsonl", kUserLine + "\n" + copied + "\n" + fresh + "\n");
    // A sub-agent file repeating one line verbatim.
    write("proj/s2/subagents/agent-1.jsonl", second + "\n");
    // Directory listing order is unspecified, so the checks use the record count and the sum 10 +
    // 20 + 30 = 60, which hold whichever file is walked first.
    const auto records = fetch();
    std::uint64_t output = 0;
    for (const auto& r : records) output += r.outputTokens;
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(output, 60u);
}

TEST_F(ClaudeCodeLogs, KeysFallBackToTheLineIdsWithoutAMessageId) {
    const std::string t = "2025-03-10T09:00:00Z";
    // With a null message id the first line is keyed by its uuid as "u:u-1". The last one has no
    // uuid, so its request id makes the key "u:r-9".
    write("a/1.jsonl", assistant(R"("u-1")", "null", R"("r-1")", t, usage(0, 1)) + "\n" +
                           // A numeric uuid gives no id, though its request id was seen.
                           assistant("7", "null", R"("r-1")", t, usage(0, 2)) + "\n" +
                           // Neither id: never a duplicate.
                           assistant("", "null", "", t, usage(0, 3)) + "\n" + assistant("", "null", "", t, usage(0, 3)) +
                           "\n" + assistant("", "null", R"("r-9")", t, usage(0, 4)) + "\n");
    // The u-1 line carries a different request id, yet it still merges with the one in the other
    // file because the uuid alone forms the key. The r-9 copy has an equal total and adds nothing.
    write("b/2.jsonl", assistant(R"("u-1")", "null", R"("r-x")", t, usage(0, 5)) + "\n" +
                           assistant("", "null", R"("r-9")", t, usage(0, 4)) + "\n" +
                           // Same message id, no request id: keyed by the message id alone.
                           assistant("", R"("msg_7")", "", t, usage(0, 6)) + "\n" +
                           assistant(R"("other")", R"("msg_7")", "", t, usage(0, 6)) + "\n");
    std::vector<std::uint32_t> outputs;
    for (const auto& r : fetch()) outputs.push_back(r.outputTokens);
    // Sorting removes the dependence on which of the two directories is walked first. The larger
    // u-1 copy wins in either order.
    std::sort(outputs.begin(), outputs.end());
    // u-1 keeps the larger copy (5 over 1).
    EXPECT_EQ(outputs, (std::vector<std::uint32_t>{2, 3, 3, 4, 5, 6}));
}

TEST_F(ClaudeCodeLogs, DayIsTheUtcDateOfTheTimestamp) {
    // 01:30 at +02:00 is 23:30 UTC on 28 February, so the first line belongs to February. The
    // second has no UTC offset and yields no record, which is why the March range comes back
    // empty.
    write("p/s.jsonl", assistant(R"("a")", R"("m")", R"("r")", "2025-03-01T01:30:00+02:00", usage(1, 1)) + "\n" +
                           assistant(R"("b")", R"("m2")", R"("r2")", "2025-03-01T10:00:00", usage(1, 1)) + "\n");
    EXPECT_EQ(fetch(DateRange{2025_y / 2 / 1, 2025_y / 2 / 28}).size(), 1u);
    EXPECT_TRUE(fetch(DateRange{2025_y / 3 / 1, 2025_y / 3 / 31}).empty());
    // With the start after the end, every day is either before the first or after the last, so the
    // result is empty and not an error.
    EXPECT_TRUE(fetch(DateRange{2025_y / 2 / 28, 2025_y / 2 / 27}).empty());
}

TEST(ClaudeCodeLine, TokenRules) {
    struct Case {
        std::string usage;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> tokens;  // none: line skipped
    };
    // Input terms and output are judged differently: an input term that is not a non-negative
    // integer counts as 0, while such an output drops the line. Each sum saturates at 64 bits and
    // is then capped at 32 bits. For 18446744073709551615 + 5 the addition wraps to 4, which is
    // below the first operand, so the maximum is taken.
    const std::vector<Case> cases{
        {R"({"input_tokens":10,"cache_creation_input_tokens":5,"cache_read_input_tokens":100,"output_tokens":1})",
         std::pair{115u, 1u}},
        {R"({"input_tokens":12.0,"output_tokens":3})", std::pair{0u, 3u}},
        {R"({"input_tokens":-4,"cache_read_input_tokens":"9","output_tokens":3})", std::pair{0u, 3u}},
        {R"({"output_tokens":5000000000})", std::pair{0u, 4294967295u}},
        {R"({"input_tokens":18446744073709551615,"cache_read_input_tokens":5,"output_tokens":0})",
         std::pair{4294967295u, 0u}},
        {R"({"input_tokens":4294967295,"cache_read_input_tokens":1,"output_tokens":0})", std::pair{4294967295u, 0u}},
        // Past 64 bits an integer reads as a number with a fraction: counted as 0.
        {R"({"input_tokens":100000000000000000000,"output_tokens":3})", std::pair{0u, 3u}},
        // A repeated name counts with its last value; "-0" is the integer zero.
        {R"({"output_tokens":1,"input_tokens":4,"output_tokens":7,"input_tokens":5})", std::pair{5u, 7u}},
        {R"({"output_tokens":-0})", std::pair{0u, 0u}},
        {R"({"output_tokens":12.0})", std::nullopt},
        {R"({"output_tokens":-1})", std::nullopt},
        {R"({"output_tokens":"5"})", std::nullopt},
        {R"({"input_tokens":5})", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        // The ids, timestamp and model around the usage are valid in each case, so the usage
        // object alone decides the outcome.
        auto line = read_usage_line(assistant(R"("a")", R"("m")", R"("r")", "2025-03-01T00:00:00Z", c.usage));
        // A mismatch ends the test here. Past this check both optionals are set or both are empty,
        // so testing the line alone also covers reading the expected tokens.
        ASSERT_EQ(line.has_value(), c.tokens.has_value());
        if (!line) continue;
        EXPECT_EQ(line->record.inputTokens, c.tokens->first);
        EXPECT_EQ(line->record.outputTokens, c.tokens->second);
    }
}

TEST(ClaudeCodeLine, ShapeRules) {
    // This string and the next are bare members without enclosing braces, so each case can place,
    // repeat or leave them out freely.
    const std::string ts = R"("timestamp":"2025-03-01T00:00:00Z")";
    const std::string u = R"("usage":{"output_tokens":1})";
    struct Case {
        std::string line;
        std::optional<std::string> model;  // none: skipped
    };
    // An empty model string is kept, while a missing or non-string model becomes "unknown". A
    // repeated message resolves to its last value, whose empty usage has no output count. For the
    // depth cases the outer object is one level: 127 arrays reach the limit of 128, and 128 arrays
    // go past it.
    const std::vector<Case> cases{
        {"{\"message\":{" + u + "}," + ts + "}", "unknown"},
        {"{\"message\":{\"model\":\"\"," + u + "}," + ts + "}", ""},
        {"{\"message\":{\"model\":5," + u + "}," + ts + "}", "unknown"},
        {"  \t{\"message\":{" + u + "}," + ts + "}\xE2\x80\x83 ", "unknown"},  // Unicode space trimmed
        {"{\"message\":{" + u + "}," + ts + "} x", std::nullopt},
        {"{\"message\":{" + u + "}}", std::nullopt},
        {"{\"message\":{" + u + "},\"timestamp\":1740787200}", std::nullopt},
        {"{\"message\":{" + u + "},\"timestamp\":\"2025-03-01\"}", std::nullopt},
        {"{\"message\":[]," + ts + "}", std::nullopt},
        {"{\"message\":{\"usage\":null}," + ts + "}", std::nullopt},
        {"{\"message\":{\"\\u0075sage\":{\"output_tokens\":1}}," + ts + "}", "unknown"},  // escaped name
        {"{\"message\":{\"model\":\"a\",\"model\":\"b\"," + u + "}," + ts + "}", "b"},
        {"{\"message\":{" + u + "},\"message\":{\"usage\":{}}," + ts + "}", std::nullopt},
        {"{\"message\":{" + u + "}," + ts + ",\"deep\":" + std::string(127, '[') + std::string(127, ']') + "}", "unknown"},
        {"{\"message\":{" + u + "}," + ts + ",\"deep\":" + std::string(128, '[') + std::string(128, ']') + "}", std::nullopt},
        {"{\"message\":{\"model\":\"\\ud800\"," + u + "}," + ts + "}", std::nullopt},  // lone surrogate
        {"\xEF\xBB\xBF{\"message\":{" + u + "}," + ts + "}", std::nullopt},                // byte-order mark
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The parser behind this call lives as long as the thread, so the cases share it and a
        // refused line must not affect the next one.
        auto line = read_usage_line(c.line);
        ASSERT_EQ(line.has_value(), c.model.has_value());
        if (line) {
            EXPECT_EQ(line->record.model, *c.model);
        }
    }
}

TEST_F(ClaudeCodeLogs, ResultDoesNotDependOnTheNumberOfReaders) {
    // Copies of responses spread over many files, larger copies later, keyless lines between.
    for (int f = 0; f < 24; ++f) {
        std::string text;
        for (int r = 0; r < 30; ++r) {
            // Each file covers 30 consecutive responses modulo 45, starting 7 further on than the
            // file before. The first four files already touch all 45, and later ones only add
            // copies with outputs from 1 to 9.
            const int response = (f * 7 + r) % 45;
            const std::string id = "\"msg_" + std::to_string(response) + "\"";
            // The date is derived from the response number, so the copies of one response agree on
            // their day, between 10 and 19 March.
            text += assistant("\"u-" + std::to_string(f) + "-" + std::to_string(r) + "\"", id, "\"req\"",
                              "2025-03-1" + std::to_string(response % 10) + "T08:00:00Z", usage(1, 1 + (f + r) % 9)) +
                    "\n";
            // This runs for r = 0, 10 and 20, giving three keyless lines per file. Their output is
            // the file number, so a change in merge order would show in the result.
            if (r % 10 == 0) text += assistant("", "null", "", "2025-03-02T00:00:00Z", usage(0, f)) + "\n";
        }
        write("p" + std::to_string(f % 5) + "/s" + std::to_string(f) + ".jsonl", text);
    }
    // With one worker no helper thread is started and the calling thread reads every file, which
    // makes this the sequential baseline.
    const auto one = ClaudeCodeLocalConnector(projects, 1).fetch_usage(kMarch);
    ASSERT_TRUE(one.ok());
    // 45 merged responses plus 24 files with 3 keyless lines each make 117 records.
    EXPECT_EQ(one.value().size(), 45u + 24u * 3u);
    for (unsigned workers : {2u, 4u, 7u, 0u}) {
        // Whole vectors are compared, so the order of the records has to match as well as their
        // contents.
        EXPECT_EQ(ClaudeCodeLocalConnector(projects, workers).fetch_usage(kMarch).value(), one.value()) << workers;
    }
}

TEST_F(ClaudeCodeLogs, InvalidUtf8FileContributesNothing) {
    const std::string good = assistant(R"("a")", R"("m")", R"("r")", "2025-03-02T00:00:00Z", usage(1, 1));
    // The bytes are checked for the whole file before it is split into lines, so the good first
    // line is lost along with the bad one. Here 0xE9 announces a three-byte sequence, but a quote
    // follows it.
    write("p/bad.jsonl", good + "\n" + R"({"note":"caf)" + std::string("\xE9") + "\"}\n");
    write("p/surrogate.jsonl", good + "\n\xED\xA0\x80\n");
    EXPECT_TRUE(fetch().empty());
    // These two bytes would decode to U+002F, which has to be written as a single byte.
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(is_valid_utf8("abc\xE2\x82"));   // cut short
    // Covers valid sequences of two, three and four bytes next to plain ASCII.
    EXPECT_TRUE(is_valid_utf8("z\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 plain ascii tail"));
}

TEST_F(ClaudeCodeLogs, WhichPathsAreRead) {
    const auto line = [](std::string id) {
        // Each id gives its own message id, so no two lines merge and the number of records equals
        // the number of files read.
        return assistant("\"" + id + "\"", "\"m" + id + "\"", "\"r\"", "2025-03-02T00:00:00Z", usage(1, 1)) + "\n";
    };
    // The extension is compared exactly, so upper case does not match.
    write("p/x.JSONL", line("1"));
    write("p/x.json", line("2"));
    // A name that is only a leading dot and letters has no extension in std::filesystem, so this
    // file is passed over.
    write("p/.jsonl", line("3"));
    // Directories are recognised before the extension is looked at, so this one is entered and not
    // listed as a log.
    write("p/logs.jsonl/inner.jsonl", line("4"));
    write("p/a.b.jsonl", line("5"));
    write("top.jsonl", line("6"));
    ASSERT_EQ(::mkfifo((projects / "p" / "pipe.jsonl").c_str(), 0600), 0);  // never read, never blocks
    std::vector<std::string> files;
    std::vector<fs::path> found;
    collect_jsonl_files(projects, found);
    for (const auto& f : found) files.push_back(fs::relative(f, projects).string());
    std::sort(files.begin(), files.end());
    // The pipe is listed because collecting looks only at the name once a directory is ruled out.
    // It is turned away later, when the opened descriptor proves not to be a regular file, hence
    // four paths but three records.
    EXPECT_EQ(files, (std::vector<std::string>{"p/a.b.jsonl", "p/logs.jsonl/inner.jsonl", "p/pipe.jsonl", "top.jsonl"}));
    EXPECT_EQ(fetch().size(), 3u);
}

TEST_F(ClaudeCodeLogs, SymlinkCycleTerminatesWithTheSameResult) {
    // The keyless second line is what would expose a file read twice, since a repeat of the keyed
    // one would merge away.
    write("p/a/s.jsonl", assistant(R"("a")", R"("m1")", R"("r")", "2025-03-02T00:00:00Z", usage(1, 1)) + "\n" +
                             assistant("", "null", "", "2025-03-02T00:00:00Z", usage(1, 2)) + "\n");
    const auto before = fetch();
    // Directories are compared by device and inode after following links, so both links are
    // recognised as p and the root, already on the current path, and are not entered.
    fs::create_directory_symlink(projects / "p", projects / "p" / "a" / "loop");
    fs::create_directory_symlink(projects, projects / "p" / "root");
    std::vector<fs::path> files;
    collect_jsonl_files(projects, files);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(fetch(), before);
    EXPECT_EQ(before.size(), 2u);
}

TEST_F(ClaudeCodeLogs, LinkedDirectoryOutsideTheRootIsFollowed) {
    const fs::path elsewhere = makeTempDir("elsewhere");
    std::ofstream(elsewhere / "s.jsonl") << assistant(R"("a")", R"("m1")", R"("r")", "2025-03-02T00:00:00Z", usage(1, 1));
    // The walk uses stat, which follows the link, and the target is not on the current path, so it
    // is entered like an ordinary subdirectory.
    fs::create_directory_symlink(elsewhere, projects / "linked");
    EXPECT_EQ(fetch().size(), 1u);
}

TEST_F(ClaudeCodeLogs, ConnectionTest) {
    corvane_secrets::InMemoryVault vault;
    auto found = ClaudeCodeLocalConnector().test_connection(vault);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), (TestReport{true, "Claude Code logs found at " + projects.string()}));

    const fs::path file = home / "plain-file";
    std::ofstream(file) << "x";
    const ClaudeCodeLocalConnector onFile(file);
    EXPECT_EQ(onFile.test_connection(vault).value(),
              (TestReport{false, "No Claude Code logs at " + file.string() + " \xE2\x80\x94 run Claude Code first"}));
    // A root that cannot be listed gives an empty success, not an error. Only the connection test
    // reports the problem.
    EXPECT_TRUE(onFile.fetch_usage(kMarch).value().empty());

    ::unsetenv("HOME");
    // HOME is removed last because the first check above needs it. SetUp sets it again for the
    // next test of this fixture.
    EXPECT_FALSE(ClaudeCodeLocalConnector().log_root().has_value());
    EXPECT_EQ(ClaudeCodeLocalConnector().test_connection(vault).value(),
              (TestReport{false, "HOME is not set; cannot locate Claude Code logs"}));
    EXPECT_TRUE(ClaudeCodeLocalConnector().fetch_usage(kMarch).value().empty());
}

}  // namespace
