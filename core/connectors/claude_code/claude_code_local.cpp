#include "core/connectors/claude_code/claude_code_local.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"

namespace corvane_connectors::claude_code_local {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kU32Max = 4294967295u;
constexpr std::size_t kMaxDepth = 128;

using DirId = std::pair<dev_t, ino_t>;

void collect(const fs::path& directory, std::vector<fs::path>& files, std::set<DirId>& ancestors) {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const DirId id{st.st_dev, st.st_ino};
            // Entering a directory that is already on the path would loop forever.
            if (!ancestors.insert(id).second) continue;
            collect(path, files, ancestors);
            ancestors.erase(id);
            continue;
        }
        if (path.extension() == ".jsonl") files.push_back(path);
    }
}

// Whole regular file; anything else (FIFO, device, unreadable) gives none, so
// a stray special file cannot block or flood the read.
std::optional<std::string> read_whole_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    while (true) {
        if (used == out.size()) out.resize(out.size() * 2 + 4096);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at `i`; returns its length. A sequence cut
// off by the end of the text reads as one byte of U+FFFD (never white space),
// so a line that is not UTF-8 cannot make the trim read past its end.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (len > s.size() - i) {
        c = 0xFFFD;
        return 1;
    }
    c = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

// Unicode White_Space trim.
std::string_view trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c;
        std::size_t len = decode_at(s, begin, c);
        if (!is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        char32_t c;
        decode_at(s, start, c);
        if (!is_white_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::uint64_t> non_negative_integer(const nlohmann::json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    // "-0" reads as a signed zero.
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s < a ? UINT64_MAX : s;
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
    const auto* v = member(object, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::string> dedup_key(const nlohmann::json& line, const nlohmann::json& message) {
    // Each content block of one response is its own line with its own uuid but
    // the same message id and request id; resumed sessions copy lines again.
    if (auto messageId = string_member(message, "id")) {
        if (auto requestId = string_member(line, "requestId")) return "m:" + *messageId + ":" + *requestId;
        return "m:" + *messageId;
    }
    if (const auto* uuid = member(line, "uuid")) {
        if (!uuid->is_string()) return std::nullopt;
        return "u:" + uuid->get<std::string>();
    }
    if (auto requestId = string_member(line, "requestId")) return "u:" + *requestId;
    return std::nullopt;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, s.data() + i, 8);
            if (chunk & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n) return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

void collect_jsonl_files(const fs::path& directory, std::vector<fs::path>& files) {
    std::set<DirId> ancestors;
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0) ancestors.insert({st.st_dev, st.st_ino});
    collect(directory, files, ancestors);
}

std::optional<UsageLine> read_usage_line(std::string_view rawLine) {
    const std::string_view text = trim_white_space(rawLine);
    if (text.empty()) return std::nullopt;
    // A line without the text "usage" cannot hold that member unless the name
    // is spelt with \u escapes; skipping it avoids parsing large tool output.
    if (text.find("usage") == std::string_view::npos && text.find("\\u") == std::string_view::npos)
        return std::nullopt;
    corvane_json::ParseOptions options;
    options.maxDepth = kMaxDepth;
    auto parsed = corvane_json::parse_json_tree(text, options);
    if (!parsed) return std::nullopt;
    const nlohmann::json& line = parsed.value();
    if (!line.is_object()) return std::nullopt;
    const auto* message = member(line, "message");
    if (!message || !message->is_object()) return std::nullopt;
    const auto* usage = member(*message, "usage");
    if (!usage || !usage->is_object()) return std::nullopt;
    const auto output = non_negative_integer(member(*usage, "output_tokens"));
    if (!output) return std::nullopt;

    std::uint64_t input = 0;
    for (const char* term : {"input_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"})
        input = saturating_add(input, non_negative_integer(member(*usage, term)).value_or(0));

    const auto* timestamp = member(line, "timestamp");
    if (!timestamp || !timestamp->is_string()) return std::nullopt;
    auto instant = corvane_json::parse_wire_date(timestamp->get_ref<const std::string&>());
    if (!instant) return std::nullopt;

    UsageLine out;
    UsageRecord& r = out.record;
    r.providerId = "claude_code_local";
    const auto* model = member(*message, "model");
    r.model = model && model->is_string() ? model->get<std::string>() : "unknown";
    r.timestamp = std::chrono::floor<std::chrono::microseconds>(instant.value());
    r.inputTokens = static_cast<std::uint32_t>(std::min(input, kU32Max));
    r.outputTokens = static_cast<std::uint32_t>(std::min(*output, kU32Max));
    r.confidence = Confidence::Estimated;
    out.dedupKey = dedup_key(line, *message);
    out.tokenTotal = saturating_add(input, *output);
    return out;
}

std::optional<fs::path> ClaudeCodeLocalConnector::log_root() const {
    if (root_) return root_;
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    return fs::path(home) / ".claude" / "projects";
}

ConnectorResult<std::vector<UsageRecord>> ClaudeCodeLocalConnector::fetch_usage(const DateRange& range) const {
    std::vector<UsageRecord> result;
    auto root = log_root();
    if (!root) return result;
    std::vector<fs::path> files;
    collect_jsonl_files(*root, files);

    // One slot per response in first-seen order; a later copy with more
    // tokens (streaming writes partial counts first) replaces the content.
    std::vector<UsageLine> slots;
    std::unordered_map<std::string, std::size_t> slotOfKey;
    for (const auto& file : files) {
        auto bytes = read_whole_file(file);
        if (!bytes || !is_valid_utf8(*bytes)) continue;
        std::string_view text = *bytes;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t nl = text.find('\n', pos);
            const bool last = nl == std::string_view::npos;
            std::string_view line = text.substr(pos, last ? std::string_view::npos : nl - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (auto usage = read_usage_line(line)) {
                if (!usage->dedupKey) {
                    slots.push_back(std::move(*usage));
                } else {
                    auto [it, inserted] = slotOfKey.try_emplace(*usage->dedupKey, slots.size());
                    if (inserted) {
                        slots.push_back(std::move(*usage));
                    } else if (usage->tokenTotal > slots[it->second].tokenTotal) {
                        slots[it->second] = std::move(*usage);
                    }
                }
            }
            if (last) break;
            pos = nl + 1;
        }
    }

    const date::sys_days first{range.start};
    const date::sys_days lastDay{range.end};
    for (auto& slot : slots) {
        const auto day = date::floor<date::days>(slot.record.timestamp);
        if (day < first || day > lastDay) continue;
        result.push_back(std::move(slot.record));
    }
    return result;
}

ConnectorResult<TestReport> ClaudeCodeLocalConnector::test_connection(const VaultRef&) const {
    auto root = log_root();
    if (!root) return TestReport{false, "HOME is not set; cannot locate Claude Code logs"};
    std::error_code ec;
    if (fs::is_directory(*root, ec)) return TestReport{true, "Claude Code logs found at " + root->string()};
    return TestReport{false, "No Claude Code logs at " + root->string() + " \xE2\x80\x94 run Claude Code first"};
}

}  // namespace corvane_connectors::claude_code_local
