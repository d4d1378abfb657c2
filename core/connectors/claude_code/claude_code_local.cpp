#include "core/connectors/claude_code/claude_code_local.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include <simdjson.h>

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

// A file's bytes followed by simdjson's padding, reused from file to file so
// lines can be parsed in place.
class FileBuffer {
public:
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    // Whole regular file; anything else (FIFO, device, unreadable) gives
    // false, so a stray special file cannot block or flood the read.
    bool read(const fs::path& path) {
        size_ = 0;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        reserve(static_cast<std::size_t>(st.st_size) + 1);
        while (true) {
            if (size_ == capacity_) reserve(capacity_ * 2 + 4096);
            ssize_t n = ::read(fd, bytes_.get() + size_, capacity_ - size_);
            if (n < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                size_ = 0;
                return false;
            }
            if (n == 0) break;
            size_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
        std::memset(bytes_.get() + size_, 0, simdjson::SIMDJSON_PADDING);
        return true;
    }

    // One very large file does not keep its buffer for the rest of the walk.
    void trim() {
        if (capacity_ > kKeptCapacity) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

private:
    static constexpr std::size_t kKeptCapacity = 16u << 20;

    void reserve(std::size_t wanted) {
        if (wanted <= capacity_) return;
        std::unique_ptr<char[]> grown(new char[wanted + simdjson::SIMDJSON_PADDING]);
        if (size_) std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = wanted;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;  // usable bytes, the padding comes on top
    std::size_t size_ = 0;
};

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

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s < a ? UINT64_MAX : s;
}

// What a line holds once parsed, whichever parser read it.
struct LineFields {
    std::optional<std::uint64_t> output;
    std::uint64_t input = 0;
    std::string_view timestamp;
    std::optional<std::string_view> model;
    std::optional<std::string_view> messageId;
    std::optional<std::string_view> requestId;
    bool hasUuid = false;
    std::optional<std::string_view> uuid;
};

std::optional<std::string> dedup_key(const LineFields& f) {
    // Each content block of one response is its own line with its own uuid but
    // the same message id and request id; resumed sessions copy lines again.
    if (f.messageId) {
        std::string key = "m:";
        key.append(*f.messageId);
        if (f.requestId) key.append(":").append(*f.requestId);
        return key;
    }
    if (f.hasUuid) {
        if (!f.uuid) return std::nullopt;
        return "u:" + std::string(*f.uuid);
    }
    if (f.requestId) return "u:" + std::string(*f.requestId);
    return std::nullopt;
}

std::optional<UsageLine> make_usage_line(const LineFields& f) {
    auto instant = corvane_json::parse_wire_date(f.timestamp);
    if (!instant) return std::nullopt;
    UsageLine out;
    UsageRecord& r = out.record;
    r.providerId = "claude_code_local";
    r.model = f.model ? std::string(*f.model) : std::string("unknown");
    r.timestamp = std::chrono::floor<std::chrono::microseconds>(instant.value());
    r.inputTokens = static_cast<std::uint32_t>(std::min(f.input, kU32Max));
    r.outputTokens = static_cast<std::uint32_t>(std::min(*f.output, kU32Max));
    r.confidence = Confidence::Estimated;
    out.dedupKey = dedup_key(f);
    out.tokenTotal = saturating_add(f.input, *f.output);
    return out;
}

const char* const kInputTerms[] = {"input_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"};

// ---- the general reader: the core's JSON tree ----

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

std::optional<std::string_view> string_member(const nlohmann::json& object, const char* name) {
    const auto* v = member(object, name);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_ref<const std::string&>());
}

std::optional<UsageLine> read_with_tree(std::string_view text) {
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
    LineFields f;
    f.output = non_negative_integer(member(*usage, "output_tokens"));
    if (!f.output) return std::nullopt;
    for (const char* term : kInputTerms) f.input = saturating_add(f.input, non_negative_integer(member(*usage, term)).value_or(0));
    const auto timestamp = string_member(line, "timestamp");
    if (!timestamp) return std::nullopt;
    f.timestamp = *timestamp;
    f.model = string_member(*message, "model");
    f.messageId = string_member(*message, "id");
    f.requestId = string_member(line, "requestId");
    const auto* uuid = member(line, "uuid");
    f.hasUuid = uuid != nullptr;
    f.uuid = string_member(line, "uuid");
    return make_usage_line(f);
}

// ---- the fast reader: simdjson's DOM, validated in full ----
//
// It accepts exactly what the tree reader accepts, or gives up: anything it
// refuses (numbers past 64 bits among them) is handed to the tree reader, so
// malformed lines cost a second parse but never a different verdict.

using simdjson::dom::element;

std::optional<std::uint64_t> non_negative_integer(element e) {
    std::uint64_t u = 0;
    if (e.is_uint64() && e.get_uint64().get(u) == simdjson::SUCCESS) return u;
    std::int64_t i = 0;
    // "-0" reads as a signed zero here too.
    if (e.is_int64() && e.get_int64().get(i) == simdjson::SUCCESS && i >= 0) return static_cast<std::uint64_t>(i);
    return std::nullopt;
}

std::optional<std::string_view> as_string(const std::optional<element>& e) {
    std::string_view s;
    if (!e || e->get_string().get(s) != simdjson::SUCCESS) return std::nullopt;
    return s;
}

// Members looked up by walking the object, so a repeated name resolves to its
// last value, as in the tree.
template <std::size_t N>
void pick(element value, const std::string_view (&names)[N], std::optional<element> (&out)[N]) {
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) return;
    for (auto field : object) {
        for (std::size_t k = 0; k < N; ++k) {
            if (field.key == names[k]) {
                out[k] = field.value;
                break;
            }
        }
    }
}

// simdjson refuses a line as deep as the limit only when its innermost container
// is not empty; such lines take the tree reader, which decides them exactly.
constexpr std::size_t kParserDepth = kMaxDepth;
constexpr std::size_t kKeptParserCapacity = 256u << 10;  // about 13 bytes per byte of line

class LineParser {
public:
    LineParser() { reset(); }

    // `text` must be followed by simdjson::SIMDJSON_PADDING readable bytes.
    std::optional<UsageLine> read(std::string_view text) {
        if (!ready_) {
            reset();
            if (!ready_) return read_with_tree(text);
        }
        auto root = parser_.parse(text.data(), text.size(), /*realloc_if_needed=*/false);
        std::optional<UsageLine> out;
        if (root.error()) {
            out = read_with_tree(text);
        } else {
            out = from_dom(root.value_unsafe());
        }
        if (parser_.capacity() > kKeptParserCapacity) reset();
        return out;
    }

private:
    void reset() {
        parser_ = simdjson::dom::parser();
        // Without its buffers (and so its depth limit) the parser is not used.
        ready_ = parser_.allocate(16 * 1024, kParserDepth) == simdjson::SUCCESS;
    }

    static std::optional<UsageLine> from_dom(element line) {
        if (!line.is_object()) return std::nullopt;
        static constexpr std::string_view kTop[] = {"message", "timestamp", "requestId", "uuid"};
        std::optional<element> top[4];
        pick(line, kTop, top);
        if (!top[0] || !top[0]->is_object()) return std::nullopt;
        static constexpr std::string_view kMessage[] = {"usage", "model", "id"};
        std::optional<element> message[3];
        pick(*top[0], kMessage, message);
        if (!message[0] || !message[0]->is_object()) return std::nullopt;
        static constexpr std::string_view kUsage[] = {"output_tokens", "input_tokens", "cache_creation_input_tokens",
                                                      "cache_read_input_tokens"};
        std::optional<element> usage[4];
        pick(*message[0], kUsage, usage);
        LineFields f;
        if (!usage[0]) return std::nullopt;
        f.output = non_negative_integer(*usage[0]);
        if (!f.output) return std::nullopt;
        for (std::size_t k = 1; k < 4; ++k) {
            if (usage[k]) f.input = saturating_add(f.input, non_negative_integer(*usage[k]).value_or(0));
        }
        const auto timestamp = as_string(top[1]);
        if (!timestamp) return std::nullopt;
        f.timestamp = *timestamp;
        f.model = as_string(message[1]);
        f.messageId = as_string(message[2]);
        f.requestId = as_string(top[2]);
        f.hasUuid = top[3].has_value();
        f.uuid = as_string(top[3]);
        return make_usage_line(f);
    }

    simdjson::dom::parser parser_;
    bool ready_ = false;
};

// A line without the text "usage" cannot hold that member unless the name is
// spelt with \u escapes; skipping it avoids parsing large tool output.
bool may_hold_usage(std::string_view text) {
    return text.find("usage") != std::string_view::npos || text.find("\\u") != std::string_view::npos;
}

// The reader's own copy of a line, padded, for callers that hand in a bare view.
std::optional<UsageLine> read_unpadded(LineParser& parser, std::string_view text) {
    thread_local std::string padded;
    padded.assign(text);
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    return parser.read(std::string_view(padded.data(), text.size()));
}

// One slot per response in first-seen order; a later copy with more tokens
// (streaming writes partial counts first) replaces the content. Lines without
// a key are never merged.
class Slots {
public:
    void add(UsageLine&& line) {
        if (!line.dedupKey) {
            slots_.push_back(std::move(line));
            return;
        }
        auto [it, inserted] = slotOfKey_.try_emplace(*line.dedupKey, slots_.size());
        if (inserted) {
            slots_.push_back(std::move(line));
        } else if (line.tokenTotal > slots_[it->second].tokenTotal) {
            slots_[it->second] = std::move(line);
        }
    }
    std::vector<UsageLine>& lines() { return slots_; }

private:
    std::vector<UsageLine> slots_;
    std::unordered_map<std::string, std::size_t> slotOfKey_;
};

// The usage lines of one file, already merged within the file: merging the
// files' lists in walk order then gives what one pass over every line gives.
std::vector<UsageLine> read_file(const fs::path& file, FileBuffer& buffer, LineParser& parser) {
    Slots slots;
    if (buffer.read(file) && simdjson::validate_utf8(buffer.data(), buffer.size())) {
        const std::string_view text(buffer.data(), buffer.size());
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t nl = text.find('\n', pos);
            const bool last = nl == std::string_view::npos;
            std::string_view line = text.substr(pos, last ? std::string_view::npos : nl - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            line = trim_white_space(line);
            // Every line is followed by the rest of the file and the padding.
            if (!line.empty() && may_hold_usage(line)) {
                if (auto usage = parser.read(line)) slots.add(std::move(*usage));
            }
            if (last) break;
            pos = nl + 1;
        }
    }
    buffer.trim();
    return std::move(slots.lines());
}

unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

bool is_valid_utf8(std::string_view s) { return simdjson::validate_utf8(s.data(), s.size()); }

void collect_jsonl_files(const fs::path& directory, std::vector<fs::path>& files) {
    std::set<DirId> ancestors;
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0) ancestors.insert({st.st_dev, st.st_ino});
    collect(directory, files, ancestors);
}

std::optional<UsageLine> read_usage_line(std::string_view rawLine) {
    const std::string_view text = trim_white_space(rawLine);
    if (text.empty() || !may_hold_usage(text)) return std::nullopt;
    thread_local LineParser parser;
    return read_unpadded(parser, text);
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

    // Files are read in parallel, each into its own list; the lists are merged
    // in walk order, so the outcome does not depend on the number of workers.
    std::vector<std::vector<UsageLine>> perFile(files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        FileBuffer buffer;
        LineParser parser;
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) perFile[i] = read_file(files[i], buffer, parser);
    };
    const unsigned wanted = workers_ ? workers_ : std::min(available_cores(), kMaxWorkers);
    const std::size_t helpers = std::min<std::size_t>(wanted, files.size()) - (files.empty() ? 0 : 1);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    Slots merged;
    for (auto& lines : perFile) {
        for (auto& line : lines) merged.add(std::move(line));
        std::vector<UsageLine>().swap(lines);
    }
    std::vector<UsageLine>& slots = merged.lines();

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
