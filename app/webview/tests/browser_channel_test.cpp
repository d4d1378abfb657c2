// The pipe to the browser process: whole messages come out in order, a
// message cut anywhere waits for its rest, and bytes that cannot be a
// message are an error that takes nothing off the buffer.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/webview/BrowserChannel.h"

namespace corvane::webview {
namespace {

TEST(BrowserChannelTest, MessagesComeOutWholeAndInOrderHoweverTheBytesArrive) {
    const QJsonObject first{{QStringLiteral("kind"), QStringLiteral("cookies")},
                            {QStringLiteral("cookies"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ä€")}}}}};
    const QJsonObject second{{QStringLiteral("kind"), QStringLiteral("pong")}};
    const QByteArray bytes = channel::frame(first) + channel::frame(second);
    // Every cut: the part before it, then the rest.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray buffer = bytes.left(cut);
        std::vector<QJsonObject> out = channel::take(buffer).messages;
        buffer += bytes.mid(cut);
        const auto rest = channel::take(buffer);
        EXPECT_TRUE(rest.error.isEmpty());
        out.insert(out.end(), rest.messages.begin(), rest.messages.end());
        EXPECT_EQ(out, (std::vector<QJsonObject>{first, second}));
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST(BrowserChannelTest, BytesThatCannotBeAMessageAreAnErrorAndStay) {
    const auto sized = [](quint32 size, const QByteArray& body) {
        QByteArray out;
        out.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        return out + body;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"over the limit", sized(quint32(channel::kMaximumMessageBytes) + 1, "{}"), "over the limit"},
        {"a huge length", sized(0xffffffffu, ""), "over the limit"},
        {"not JSON", sized(5, "{nope"), "not JSON"},
        {"an array", sized(2, "[]"), "not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good message first: it does not come out either.
        QByteArray buffer = channel::frame({{QStringLiteral("kind"), QStringLiteral("ready")}}) + c.bytes;
        const QByteArray before = buffer;
        const auto taken = channel::take(buffer);
        EXPECT_TRUE(taken.messages.empty());
        EXPECT_TRUE(taken.error.contains(QLatin1String(c.error))) << taken.error.toStdString();
        EXPECT_EQ(buffer, before);
    }
}

}  // namespace
}  // namespace corvane::webview
