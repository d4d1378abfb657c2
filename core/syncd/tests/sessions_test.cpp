/*
 * Checks session tokens, the file that stores their records and the gate that admits a request by
 * its bearer header. The first tests work on plain values: they mint a token, file a record under
 * its key and authenticate at a chosen second. The file tests write and load the store in a
 * private folder and compare bytes, modes and log lines. The gate tests build a whole AppState
 * around a hand-moved clock, so that pairing, refreshing and expiry run through memory and disk
 * together. Expected times are offsets from one base second, so no test has to sleep.
 */
#include "core/syncd/sessions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/syncd/syncd_crypto.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd {
namespace {

using testing::file_mode;
using testing::ManualClock;
using testing::read_file;
using testing::write_file;

// Base instant in Unix seconds. The token tests also spell it out as the text 1700000000, so a new
// value here must be changed there too.
constexpr std::uint64_t kT = 1'700'000'000;
const Bytes kSecret(32, 0x5A);

// Undoes the base64 layer of a token. Text that fails to decode comes back as a marker, so a
// comparison fails with a readable message where dereferencing an empty optional would be
// undefined.
std::string decode_text(const std::string& token) {
    auto bytes = base64_decode_strict(token);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<invalid>");
}

// Builds a store that already knows the token, without going through pairing. The record is filed
// under session_key(token), not under the token itself, and a lastSeen of nullopt makes the kind
// of record the tests call legacy.
SessionStore store_with(const std::string& token, std::optional<std::uint64_t> lastSeen) {
    SessionStore s;
    s.sessions[session_key(token)] = SessionRecord{lastSeen};
    return s;
}

// The decoded token reads hash:time:signature, and the signature covers the first two parts with
// the colon between them but not the colon after. Nothing random goes in, so the same secret, hash
// and second give the same token.
TEST(SessionTokenTest, MintedTokenIsSignedTextInBase64AndDeterministic) {
    const std::string token = mint_session_token(kSecret, "phone-hash", kT);
    const std::string message = "phone-hash:1700000000";
    EXPECT_EQ(decode_text(token), message + ":" + hex_lower(hmac_sha256(kSecret, message)));
    EXPECT_EQ(mint_session_token(kSecret, "phone-hash", kT), token);
    EXPECT_EQ(session_key(token), sha256_hex(token));
    EXPECT_EQ(session_key(token).size(), 64u);
}

// An age equal to SESSION_TTL_SECONDS still passes and one second more does not. A successful use
// moves lastSeen to the time of use, so a session lives on as long as its uses are close enough
// together; a refused use leaves the record as it was.
TEST(SessionTokenTest, SlidingWindowAcceptsExactlyTheMaximumAge) {
    const std::string token = mint_session_token(kSecret, "h", kT);
    {
        SessionStore s = store_with(token, kT);
        EXPECT_TRUE(authenticate_session_at(kSecret, token, s, kT + SESSION_TTL_SECONDS));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT + SESSION_TTL_SECONDS);
        // The use slid the window forward.
        EXPECT_TRUE(authenticate_session_at(kSecret, token, s, kT + 2 * SESSION_TTL_SECONDS));
        // The second use left lastSeen at kT + 2 * SESSION_TTL_SECONDS, so this one comes one
        // second more than the maximum age later. Had ages been measured from kT, the second use
        // would already have failed.
        EXPECT_FALSE(authenticate_session_at(kSecret, token, s, kT + 3 * SESSION_TTL_SECONDS + 1));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT + 2 * SESSION_TTL_SECONDS);
    }
    {
        SessionStore s = store_with(token, kT);
        EXPECT_FALSE(authenticate_session_at(kSecret, token, s, kT + SESSION_TTL_SECONDS + 1));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT);
    }
    {
        SessionStore s = store_with(token, kT + 5000);  // clock was set back
        // A lastSeen 5000 seconds in the future is no ground for refusal, and the record is pulled
        // back to the present clock. A plain unsigned subtraction of the two times would wrap to a
        // huge age here.
        EXPECT_TRUE(authenticate_session_at(kSecret, token, s, kT));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT);
    }
    {
        SessionStore s = store_with(token, std::nullopt);  // legacy record
        // A record without a time cannot be aged, so its first use is accepted and starts the
        // window.
        EXPECT_TRUE(authenticate_session_at(kSecret, token, s, kT + 7));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT + 7);
    }
}

TEST(SessionTokenTest, EveryMalformedOrForeignTokenIsRefusedWithoutChange) {
    const std::string good = mint_session_token(kSecret, "h", kT);
    const std::string text = decode_text(good);
    // Well formed in its three parts, with a signature of the right length in valid hex digits, so
    // the comparison with the real HMAC is what has to refuse it.
    const std::string forged = base64_encode("h:1700000000:" + std::string(64, '0'));
    struct Case {
        const char* name;
        std::string token;
    };
    const std::vector<Case> cases{
        {"not base64", "%%%"},
        {"trailing space", good + " "},
        {"missing padding", good.substr(0, good.find('='))},
        {"leftover bits", base64_encode(std::string("ab")).replace(2, 1, "J")},
        {"invalid utf-8", base64_encode(std::string("h:1:\xff"))},
        {"no colon", base64_encode(std::string("nothing"))},
        {"time not a number", base64_encode("h:abc:" + hex_lower(hmac_sha256(kSecret, "h:abc")))},
        {"wrong signature", forged},
        {"short signature", base64_encode(text.substr(0, text.size() - 2))},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since the expectations below read the same for all
        // rows.
        SCOPED_TRACE(c.name);
        // A record under the presented token's key: only the token itself can fail.
        SessionStore s = store_with(c.token, kT);
        EXPECT_FALSE(authenticate_session_at(kSecret, c.token, s, kT + 1));
        EXPECT_EQ(s.sessions.begin()->second.lastSeen, kT);
    }
    SessionStore empty;
    // A valid signature is not enough: without a record in the store the token is refused.
    EXPECT_FALSE(authenticate_session_at(kSecret, good, empty, kT)) << "unissued token";
    SessionStore s = store_with(good, kT);
    // The reverse case: the record exists, but the signature was made with another secret.
    // Replacing the secret therefore ends the sessions issued before.
    EXPECT_FALSE(authenticate_session_at(Bytes(32, 0x11), good, s, kT)) << "secret regenerated";
}

// The client hash may contain the separator or be empty. The first token decodes to
// sha256:ab:cd:1700000000:signature, so splitting at the first colons would take "ab" for the
// time; the last two colons are the ones that mark the fields.
TEST(SessionTokenTest, ClientHashWithColonsGetsAWorkingToken) {
    const std::string token = mint_session_token(kSecret, "sha256:ab:cd", kT);
    SessionStore s = store_with(token, kT);
    EXPECT_TRUE(authenticate_session_at(kSecret, token, s, kT + 1));
    const std::string empty = mint_session_token(kSecret, "", kT);
    SessionStore e = store_with(empty, kT);
    EXPECT_TRUE(authenticate_session_at(kSecret, empty, e, kT + 1));
}

TEST(SecretComparisonTest, HexHmacAndConstantTimeEquality) {
    const std::string hex = hex_lower(hmac_sha256(kSecret, "msg"));
    std::string upper = hex;
    // toupper is defined for unsigned char values and EOF, hence the cast before the call.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string mixed = hex;
    mixed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[0])));
    mixed[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[1])));
    // Lengths 62, 63, 65 and 66 are tried, so both odd and even counts of digits must fail, and
    // neither a correct prefix nor a correct signature with more behind it is enough. The row with
    // g has the right length and fails on a character that is no hex digit. Letter case does not
    // matter.
    const std::vector<std::pair<std::string, bool>> cases{
        {hex, true},          {upper, true},           {mixed, true},
        {hex.substr(0, 63), false}, {hex + "0", false}, {hex.substr(0, 62), false},
        {hex.substr(0, 63) + "g", false}, {"", false}, {hex + "00", false},
    };
    for (const auto& [candidate, expected] : cases) {
        EXPECT_EQ(verify_hmac_hex(kSecret, "msg", candidate), expected) << candidate;
    }
    EXPECT_FALSE(verify_hmac_hex(kSecret, "msg ", hex));
    EXPECT_TRUE(verify_hmac_hex(Bytes{}, "", hex_lower(hmac_sha256(Bytes{}, ""))));

    EXPECT_TRUE(constant_time_eq(std::string_view(""), std::string_view("")));
    EXPECT_TRUE(constant_time_eq(std::string_view("012345"), std::string_view("012345")));
    EXPECT_FALSE(constant_time_eq(std::string_view("012345"), std::string_view("012346")));
    // Views of different lengths are unequal, even though the shorter one is the tail of the
    // longer.
    EXPECT_FALSE(constant_time_eq(std::string_view("12345"), std::string_view("012345")));
}

TEST(Base64Test, StrictDecoderRefusesEveryNonCanonicalForm) {
    // An empty optional marks input the decoder must refuse. In "Zh==" the h has the value 33,
    // binary 100001, and a single byte uses just its first two bits, so the 1 at the end is left
    // over; the g in "Zg==" is 100000 and passes. "Zm9=" fails in the same way. Other rows
    // misplace or shorten the padding, add white space, or use the URL alphabet's - and _.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", ""},          {"Zg==", "f"},        {"Zm8=", "fo"},     {"Zm9v", "foo"},
        {"Zg=", {}},       {"Zg", {}},           {"Zh==", {}},       {"Zm9=", {}},
        {"Z===", {}},      {"Zg==Zg==", {}},     {"Zm9v\n", {}},     {"Zm 9v", {}},
        {"Zm-_", {}},      {"=Zg=", {}},         {"Zg=a", {}},
    };
    for (const auto& [input, expected] : cases) {
        auto decoded = base64_decode_strict(input);
        // Stops the test on a mismatch, because the next step dereferences both optionals.
        ASSERT_EQ(decoded.has_value(), expected.has_value()) << input;
        if (expected) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *expected) << input;
        }
    }
    // Lengths 0 to 39 pass through the three remainders modulo 3, and so through no, two and one
    // padding characters. The byte pattern wraps past 255 (n = 39, i = 38 gives 1445, kept as
    // 165), which brings in bytes outside ASCII.
    for (std::size_t n = 0; n < 40; ++n) {
        std::string raw(n, '\0');
        for (std::size_t i = 0; i < n; ++i) raw[i] = static_cast<char>(i * 37 + n);
        auto back = base64_decode_strict(base64_encode(raw));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), raw);
    }
}

class SessionStoreFileTest : public testing::SyncdTest {
protected:
    // Asks session_store_path() on each call, so the tests look where the store is really written
    // and follow config_.
    std::filesystem::path path() const { return session_store_path(config_); }
};

// The bytes on disk are fixed: two-space indents, records in key order, a missing time written as
// null and no newline at the end. The modes let the owner alone read the file and enter the
// folder.
TEST_F(SessionStoreFileTest, WrittenFormIsExactAndOwnerOnly) {
    EXPECT_EQ(path(), certDir_ / "sessions.json");
    ASSERT_TRUE(persist_session_store(path(), SessionStore{}));
    EXPECT_EQ(read_file(path()), "{\n  \"sessions\": {}\n}");
    EXPECT_EQ(file_mode(path()), 0600u);
    EXPECT_EQ(file_mode(certDir_), 0700u);

    SessionStore store;
    store.sessions[std::string(64, 'a')] = SessionRecord{42};
    store.sessions[std::string(64, 'b')] = SessionRecord{std::nullopt};
    ASSERT_TRUE(persist_session_store(path(), store));
    EXPECT_EQ(read_file(path()), "{\n  \"sessions\": {\n    \"" + std::string(64, 'a') +
                                     "\": {\n      \"last_seen\": 42\n    },\n    \"" + std::string(64, 'b') +
                                     "\": {\n      \"last_seen\": null\n    }\n  }\n}");
    const SessionStore back = load_session_store(path());
    EXPECT_EQ(back.sessions, store.sessions);

    // The store sits beside the secret file. A bare file name has no parent folder, so the current
    // folder stands in for it.
    SyncdConfig bare = config_;
    bare.secretPath = "shared_secret.txt";
    EXPECT_EQ(session_store_path(bare), std::filesystem::path(".") / "sessions.json");
}

// Unknown members, a missing sessions member and a record without a time are tolerated. Wrong
// types and broken JSON give an empty store and one kind of log message.
TEST_F(SessionStoreFileTest, LoadFollowsTheReadingRules) {
    const std::string k(64, 'c');
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::map<std::string, SessionRecord>> expected;  // nullopt: parse failure
    };
    using Records = std::map<std::string, SessionRecord>;
    // Repetition is judged by level: a session key given twice keeps its last record, but sessions
    // or last_seen given twice fails the file. 18446744073709551615 is the largest 64-bit unsigned
    // value and loads, while one more fails. The last row passes its length, 23 (15 characters,
    // the NUL and 7 more), because a string built from the literal alone would end at the NUL and
    // look valid.
    const std::vector<Case> cases{
        {"extra members", R"({"v":1,"sessions":{")" + k + R"(":{"last_seen":5,"x":true}}})", Records{{k, {5}}}},
        {"no sessions", R"({"other":[]})", Records{}},
        {"empty record", R"({"sessions":{")" + k + R"(":{}}})", Records{{k, {std::nullopt}}}},
        {"null time", R"({"sessions":{")" + k + R"(":{"last_seen":null}}})", Records{{k, {std::nullopt}}}},
        {"surrounding white space", " \t\r\n{\"sessions\":{}}\n ", Records{}},
        {"repeated session key keeps the last",
         R"({"sessions":{")" + k + R"(":{"last_seen":1},")" + k + R"(":{"last_seen":2}}})", Records{{k, {2}}}},
        {"largest time", R"({"sessions":{")" + k + R"(":{"last_seen":18446744073709551615}}})",
         Records{{k, {~0ull}}}},
        {"empty file", "", std::nullopt},
        {"last_seen twice", R"({"sessions":{")" + k + R"(":{"last_seen":1,"last_seen":2}}})", std::nullopt},
        {"sessions twice", R"({"sessions":{},"sessions":{}})", std::nullopt},
        {"negative time", R"({"sessions":{")" + k + R"(":{"last_seen":-1}}})", std::nullopt},
        {"fractional time", R"({"sessions":{")" + k + R"(":{"last_seen":1.5}}})", std::nullopt},
        {"time too large", R"({"sessions":{")" + k + R"(":{"last_seen":18446744073709551616}}})", std::nullopt},
        {"time as text", R"({"sessions":{")" + k + R"(":{"last_seen":"5"}}})", std::nullopt},
        {"trailing text", R"({"sessions":{}} x)", std::nullopt},
        {"sessions null", R"({"sessions":null})", std::nullopt},
        {"record not an object", R"({"sessions":{")" + k + R"(":5}})", std::nullopt},
        {"top level array", "[]", std::nullopt},
        {"truncated", R"({"sessions":{")" + k + R"(":{"last_se)", std::nullopt},
        {"NUL and more after the value", std::string("{\"sessions\":{}}\0{\"x\":1}", 23), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(), c.content);
        ::testing::internal::CaptureStderr();
        const SessionStore store = load_session_store(path());
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.expected) {
            EXPECT_EQ(store.sessions, *c.expected);
            // An accepted file must also load silently.
            EXPECT_EQ(log, "");
        } else {
            EXPECT_TRUE(store.sessions.empty());
            EXPECT_TRUE(log.starts_with("corvane-syncd: failed to parse session store; starting empty: ")) << log;
            EXPECT_TRUE(log.ends_with("\n"));
            EXPECT_EQ(read_file(path()), c.content) << "the bad file stays until the next write";
        }
    }
}

// No file counts as an empty store and is not worth a log line. Something that exists but cannot
// be read also gives an empty store, with a notice that says read rather than parse.
TEST_F(SessionStoreFileTest, MissingFileIsSilentAndUnreadableOneIsLogged) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(load_session_store(path()).sessions.empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The byte 0xFF cannot occur in UTF-8, and bad encoding is reported as a failure to read the
    // file, not as a parse failure.
    write_file(path(), "{\"sessions\":{\"\xff\":{}}}");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(load_session_store(path()).sessions.empty());
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with(
        "corvane-syncd: failed to read session store; starting empty: I/O error: "));

    // The file must go first, as a folder cannot be created over it. A folder in the store's place
    // then gives a read failure that is neither a missing file nor bad text.
    std::filesystem::remove(path());
    std::filesystem::create_directories(path());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(load_session_store(path()).sessions.empty());
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with(
        "corvane-syncd: failed to read session store; starting empty: "));
}

// Loading at start-up gives records without a time the present second and saves them at once, so
// the next start sees the same time and the window does not begin anew.
TEST_F(SessionStoreFileTest, StartUpStampsLegacyRecordsOnceAndWritesThemBack) {
    const std::string k(64, 'd');
    write_file(path(), R"({"sessions":{")" + k + R"(":{}}})");
    ManualClock clock(static_cast<std::int64_t>(kT));
    SessionStore store = load_and_stamp_session_store(path(), clock);
    EXPECT_EQ(store.sessions.at(k).lastSeen, kT);
    // Read back from disk, which shows that the stamp was written and not just held in memory.
    EXPECT_EQ(load_session_store(path()).sessions.at(k).lastSeen, kT);

    // Nothing legacy left: the file is not rewritten.
    const auto mtime = std::filesystem::last_write_time(path());
    write_file(root_ / "marker", "");
    // If the record were stamped again, it would now read kT + 99.
    clock.set(static_cast<std::int64_t>(kT) + 99);
    store = load_and_stamp_session_store(path(), clock);
    EXPECT_EQ(store.sessions.at(k).lastSeen, kT);
    EXPECT_EQ(std::filesystem::last_write_time(path()), mtime);

    // A clock before 1970 counts as 0; converting -5 straight to the unsigned type would give
    // 18446744073709551611, a time far in the future. The 0 is a real stamp, so the second call
    // finds nothing to do and returns false.
    ManualClock before1970(-5);
    SessionStore legacy;
    legacy.sessions[k] = SessionRecord{};
    EXPECT_TRUE(legacy.stampLegacySessions(unix_ts_or_zero(before1970)));
    EXPECT_EQ(legacy.sessions.at(k).lastSeen, 0u);
    EXPECT_FALSE(legacy.stampLegacySessions(9));
}

// Sets up a state with an empty store and a manual clock. The test and state_ share clock_, so
// moving it changes the time the gate sees.
class BearerGateTest : public testing::SyncdTest {
protected:
    void SetUp() override {
        // Must run first: it fills config_, which create() and session_store_path() use below.
        testing::SyncdTest::SetUp();
        clock_ = std::make_shared<ManualClock>(static_cast<std::int64_t>(kT));
        state_ = AppState::create(config_, kSecret, PinState{"000000", kT, 300}, SessionStore{},
                                  session_store_path(config_), clock_);
    }
    std::shared_ptr<ManualClock> clock_;
    AppState state_;
};

TEST_F(BearerGateTest, PairedTokenPassesAndEachUseIsPersisted) {
    const std::string token = mint_session_token(kSecret, "phone", kT);
    record_new_session(state_, token, kT);
    EXPECT_EQ(load_session_store(state_.sessionsPath).sessions.at(session_key(token)).lastSeen, kT);
    EXPECT_EQ(file_mode(state_.sessionsPath), 0600u);

    // Exactly the maximum age after pairing, so the use passes and slides the window; the reload
    // shows that the new time reached the file.
    clock_->set(static_cast<std::int64_t>(kT + SESSION_TTL_SECONDS));
    EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Accepted);
    EXPECT_EQ(load_session_store(state_.sessionsPath).sessions.at(session_key(token)).lastSeen,
              kT + SESSION_TTL_SECONDS);

    // One second more than the maximum age, counted from the use above and not from pairing.
    clock_->set(static_cast<std::int64_t>(kT + 2 * SESSION_TTL_SECONDS + 1));
    EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Unauthorized);
}

TEST_F(BearerGateTest, WithTheBackgroundWriterOnlyAChangedLastSeenIsWrittenAgain) {
    // The writer gets the same shared store that the gate updates, so what it writes includes the
    // gate's changes.
    state_.sessionWriter = std::make_shared<SessionStoreWriter>(state_.sessionsPath, state_.sessions);
    const std::string token = mint_session_token(kSecret, "phone", kT);
    record_new_session(state_, token, kT);
    const std::uint64_t afterPairing = state_.sessionWriter->writesDone();
    // The clock stands at kT, the time pairing recorded, so these twenty uses leave lastSeen as it
    // is.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Accepted);
    state_.sessionWriter->flush();
    // The flush itself is one write; the uses within the pairing second add none.
    EXPECT_EQ(state_.sessionWriter->writesDone(), afterPairing + 1);

    clock_->set(static_cast<std::int64_t>(kT) + 5);
    EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Accepted);
    // The refresh is written in the background; waiting on the value schedule() returns keeps the
    // load below from reading the file too soon.
    state_.sessionWriter->waitFor(state_.sessionWriter->schedule(SessionStoreWriter::Reason::Refresh));
    EXPECT_EQ(load_session_store(state_.sessionsPath).sessions.at(session_key(token)).lastSeen, kT + 5);
}

// The scheme must be spelled Bearer and be followed by one space and the token, with nothing after
// it. Lower case, a second space, a trailing space, another scheme, a control character and
// non-ASCII bytes are refused, as is a missing header.
TEST_F(BearerGateTest, MalformedAuthorizationValuesAreRefused) {
    const std::string token = mint_session_token(kSecret, "phone", kT);
    record_new_session(state_, token, kT);
    const std::vector<std::optional<std::string>> refused{
        std::nullopt,          std::string(),           "bearer " + token,        "Bearer  " + token,
        "Bearer " + token + " ", "Bearer",              "Bearer ",                "Basic " + token,
        "Bearer " + token + "\x7f", "Bearer " + token + "\xc3\xa9",
    };
    for (const auto& value : refused) {
        EXPECT_EQ(require_session(state_, value ? std::optional<std::string_view>(*value) : std::nullopt),
                  SessionGate::Unauthorized)
            << (value ? *value : "<none>");
    }
    EXPECT_EQ(state_.sessions->value.sessions.at(session_key(token)).lastSeen, kT);

    // With the clock before 1970 even a correct header is refused and the record stays as it is.
    // Start-up stamping, by contrast, takes such a clock as 0.
    clock_->set(-1);
    EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Unauthorized);
    EXPECT_EQ(state_.sessions->value.sessions.at(session_key(token)).lastSeen, kT);
}

// A token whose session is not on disk would stop working at the next start:
// the failed write is returned, the record taken out again and the reason
// kept for the desktop, in place and through the background writer alike.
TEST_F(BearerGateTest, AFailedWriteRefusesTheNewSessionAndAFailedRefreshIsLogged) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background writer" : "in place");
        // blocker is a regular file, so a path below it cannot be created. This fails for a
        // privileged user as well, which taking away permissions would not.
        testing::write_file(root_ / "blocker", "x");
        state_.sessionsPath = root_ / "blocker" / "sessions.json";
        // The writer is given its path when it is built, so a change of sessionsPath needs a new
        // writer; the same happens again further down.
        state_.sessionWriter =
            background ? std::make_shared<SessionStoreWriter>(state_.sessionsPath, state_.sessions) : nullptr;
        const std::string token = mint_session_token(kSecret, "phone", kT);

        ::testing::internal::CaptureStderr();
        const SyncdResult<void> saved = record_new_session(state_, token, kT);
        std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(saved);
        // rfind with start 0 matches at position 0 or not at all, which makes this a test for the
        // prefix.
        EXPECT_EQ(log.rfind("corvane-syncd: failed to persist new session; pairing refused: I/O error: ", 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(state_.sessions->value.sessions.contains(session_key(token)));
        EXPECT_EQ(require_session(state_, "Bearer " + token), SessionGate::Unauthorized);
        EXPECT_NE(state_.sessionSaveFailure->value.find("blocker"), std::string::npos)
            << state_.sessionSaveFailure->value;

        // A session that is on disk and refreshed while the disk fails: logged, still accepted.
        const std::string kept = mint_session_token(kSecret, "kept", kT);
        // Put into memory directly, since pairing cannot succeed while the disk fails.
        state_.sessions->value.sessions[session_key(kept)] = SessionRecord{kT};
        // Moving the clock makes the next use change lastSeen. With the background writer an
        // unchanged time would cause no write, and so no failure to log.
        clock_->set(static_cast<std::int64_t>(kT) + 7);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(require_session(state_, "Bearer " + kept), SessionGate::Accepted);
        // The background writer may not have tried yet; flushing before the capture ends makes
        // sure its line is in the log.
        if (state_.sessionWriter) state_.sessionWriter->flush();
        log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.rfind("corvane-syncd: failed to persist session refresh; continuing: I/O error: ", 0), 0u) << log;

        // Once the store can be written again a pairing clears the desktop's notice.
        state_.sessionsPath = certDir_ / "sessions.json";
        if (state_.sessionWriter) state_.sessionWriter = std::make_shared<SessionStoreWriter>(state_.sessionsPath, state_.sessions);
        EXPECT_TRUE(record_new_session(state_, token, kT + 7));
        EXPECT_TRUE(state_.sessionSaveFailure->value.empty());
        EXPECT_TRUE(load_session_store(state_.sessionsPath).sessions.contains(session_key(token)));
        // Puts the clock and the memory back so that the second pass starts from the same point as
        // the first.
        clock_->set(static_cast<std::int64_t>(kT));
        state_.sessions->value.sessions.clear();
    }
}

}  // namespace
}  // namespace corvane_syncd
