// Token usage of the Claude Code assistant, read from the session logs it
// writes on this computer ($HOME/.claude/projects/**/*.jsonl). No network, no
// credentials; every problem only drops a file or a line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/provider_connector.h"

namespace corvane_connectors::claude_code_local {

class ClaudeCodeLocalConnector final : public ProviderConnector {
public:
    // Root under $HOME.
    ClaudeCodeLocalConnector() = default;
    explicit ClaudeCodeLocalConnector(std::filesystem::path root) : root_(std::move(root)) {}
    // `workers` files are read at once; 0 picks one per available core, at
    // most kMaxWorkers. The result is the same for every count.
    ClaudeCodeLocalConnector(std::optional<std::filesystem::path> root, unsigned workers)
        : root_(std::move(root)), workers_(workers) {}

    static constexpr unsigned kMaxWorkers = 8;

    // The configured root, else $HOME/.claude/projects; none when HOME is unset.
    std::optional<std::filesystem::path> log_root() const;

    // One record per response (see UsageLineReader), in first-seen walk order,
    // kept when its UTC day lies within the range (both ends inclusive).
    ConnectorResult<std::vector<UsageRecord>> fetch_usage(const DateRange& range) const override;
    // Only says whether the root is a directory; the vault is not used.
    ConnectorResult<TestReport> test_connection(const VaultRef& vault) const override;

private:
    std::optional<std::filesystem::path> root_;
    unsigned workers_ = 0;
};

// Appends every *.jsonl file below `directory`, depth first in listing order,
// following linked directories. A directory already on the current path
// (a link cycle) is not entered again.
void collect_jsonl_files(const std::filesystem::path& directory, std::vector<std::filesystem::path>& files);

// One accepted log line, before de-duplication and the date test.
struct UsageLine {
    UsageRecord record;
    std::optional<std::string> dedupKey;
    std::uint64_t tokenTotal = 0;  // uncapped input + output, to pick among copies
};

// Reads one line (already split, CR removed). None when the line is not a
// usage line. Copies of one response share a key: message.id + ":" +
// requestId, message.id alone, or failing that uuid (else requestId).
std::optional<UsageLine> read_usage_line(std::string_view line);

// Whole-file UTF-8 check (no overlongs, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace corvane_connectors::claude_code_local
