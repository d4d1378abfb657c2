/*
 * Passes whole lines to redactLine and compares complete output strings, so masking and spacing
 * are checked together. One test runs a table of words that must be masked beside near misses that
 * must stay, and the other covers the length limit.
 */
#include "platform/base/log_redaction.h"

#include <gtest/gtest.h>

#include <string>

using corvane::platform::log_redaction::redactLine;

namespace {

// The line form the core's daemon uses: the same word rules as the
// application's log call, split at ASCII white space.
TEST(LogRedactionLine, SanitisesLikeTheApplicationLog) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Near misses matter as much as hits: secret=xyz is masked whole while secret_present=false
    // stays, and cookies=x is masked while "cookies not read" stays. Runs of white space come out
    // as one space, with none at the end.
    const Case cases[] = {
        {"I/O error: open /home/u/.local/share/sessions.json: denied", "I/O error: open <path> denied"},
        {"header Authorization: Bearer abc", "header <redacted> <redacted> <redacted>"},
        {"pair pin: 123456 secret=xyz", "pair pin: <redacted> <redacted>"},
        {"{\"client_secret\":\"abc\"} sk-or-v1-z", "<redacted> <redacted>"},
        {"api_key_len=40 token_len=12, x_len=12abc", "api_key_len=<redacted> token_len=<redacted>, x_len=12abc"},
        {"a\tb\n\nc   d\r", "a b c d"},
        {"cert_present=true secret_present=false pin=123456", "cert_present=true secret_present=false <redacted>"},
        {"browser profile cookies not read: no cookie store; password rejected",
         "browser profile cookies not read: no cookie store; password rejected"},
        {"cookie: abc Cookie cookies=x passwords:y cookie123 eyjcookie", "<redacted> <redacted> <redacted> <redacted> "
                                                                         "<redacted> <redacted> <redacted>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(redactLine(c.input), c.expected) << c.input;
}

TEST(LogRedactionLine, LongLinesAreCutAtWhiteSpace) {
    // The input is 3000 + 1 + 1000 = 4001 characters, one more than the next expectation lets
    // through, so the cut falls back to the space at 3000.
    EXPECT_EQ(redactLine(std::string(3000, 'a') + " " + std::string(1000, 'b')), std::string(3000, 'a') + " <truncated>");
    EXPECT_EQ(redactLine(std::string(4000, 'a')), std::string(4000, 'a'));
    // With no white space to cut at, nothing of the text is kept, and the marker stands without a
    // leading space.
    EXPECT_EQ(redactLine(std::string(5000, 'x')), "<truncated>");
}

}  // namespace
