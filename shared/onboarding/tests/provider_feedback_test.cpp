#include "shared/onboarding/ProviderFeedback.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace corvane::ProviderFeedback {
namespace {

const Versions kVersions{QStringLiteral("1.2.3"), QStringLiteral("45"), QStringLiteral("Debian GNU/Linux 12")};

ConnectionSnapshot connectionSnapshot(QStringList expected, QSet<QString> detected, std::optional<QString> error,
                            std::optional<ProviderBetaReason> reason = ProviderBetaReason::noUsageEndpoint) {
    return {QStringLiteral("v0-subscription"), QStringLiteral("v0"), QStringLiteral("Subscription"), reason,
            std::move(expected), std::move(detected), std::move(error)};
}

TEST(ProviderFeedbackTest, TheReportNamesExpectedSecretsOnlyAndEndsWithoutLineFeed) {
    const QString report =
        diagnostic(connectionSnapshot({"a", "b"}, {"b", "c"}, QStringLiteral("HTTP 404 from /usage")), kVersions);
    const QStringList lines = report.split('\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines.mid(0, 9), (QStringList{"=== Corvane BETA provider report ===", "App: Corvane v1.2.3 build 45",
                                            "OS: Debian GNU/Linux 12", "Provider: v0 (v0-subscription)",
                                            "Kind: Subscription", "BETA reason: No public usage endpoint",
                                            "Expected secret names: [a, b]", "  - a: detected=no",
                                            "  - b: detected=yes"}));
    EXPECT_EQ(lines[9], QStringLiteral("Last error (Corvane-generated): HTTP 404 from /usage"));
    EXPECT_FALSE(report.contains(QStringLiteral("c:")));
    EXPECT_FALSE(report.endsWith('\n'));
    EXPECT_TRUE(report.endsWith(QStringLiteral("the message body, please redact it before sending.")));

    // No names, an empty error, no reason, no versions.
    const QStringList bare = diagnostic(connectionSnapshot({}, {"x"}, QString(), std::nullopt), Versions{{}, {}, "OS"}).split('\n');
    EXPECT_EQ(bare[1], QStringLiteral("App: Corvane v? build ?"));
    EXPECT_EQ(bare[4], QStringLiteral("Kind: Subscription"));
    EXPECT_EQ(bare[5], QString());
    EXPECT_EQ(bare.size(), 20);
}

TEST(ProviderFeedbackTest, TheErrorIsCutAtAGraphemeBoundary) {
    const QString exact(240, 'e');
    EXPECT_EQ(connectionSnapshot({}, {}, exact).lastErrorMessage, exact);
    EXPECT_EQ(connectionSnapshot({}, {}, exact + 'x').lastErrorMessage, exact + QChar(0x2026));
    const QString emoji = QString(239, 'e') + QString::fromUtf8("😀");
    EXPECT_EQ(connectionSnapshot({}, {}, emoji + 'x').lastErrorMessage, QString(239, 'e') + QChar(0x2026));
}

TEST(ProviderFeedbackTest, TheMailLinkCarriesSubjectThenBodyAndNeedsAnAddress) {
    const auto s = connectionSnapshot({"a"}, {}, std::nullopt);
    EXPECT_FALSE(mailtoURL(s, QString(), kVersions).has_value());
    const auto url = mailtoURL(s, QStringLiteral("beta@example.org"), kVersions);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("beta@example.org"));
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("subject"));
    EXPECT_EQ(QUrl::fromPercentEncoding(items[0].second.toUtf8()), QStringLiteral("Corvane BETA — v0 (v0-subscription)"));
    EXPECT_EQ(items[1].first, QStringLiteral("body"));
    EXPECT_EQ(QUrl::fromPercentEncoding(items[1].second.toUtf8()), diagnostic(s, kVersions));
}

}  // namespace
}  // namespace corvane::ProviderFeedback
