#pragma once
// The pipe between the program and its browser process (corvane-browser):
// each message is a JSON object, sent as its length in four bytes (big
// endian) followed by its UTF-8 text. The program writes commands to the
// process's standard input and reads answers and events from its standard
// output; nothing else crosses (no command line, environment or file
// carries a cookie or a document).

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace corvane::webview::channel {

// A document read behind a bot check is a few kilobytes; a message this
// large is a fault of the other side.
inline constexpr int kMaximumMessageBytes = 8 * 1024 * 1024;

QByteArray frame(const QJsonObject& message);

struct Taken {
    std::vector<QJsonObject> messages;
    // Set when the bytes cannot be messages (too long, not a JSON object);
    // the channel is then unusable and `buffer` is left as it was.
    QString error;
};
// Takes every whole message off the front of `buffer`.
Taken take(QByteArray& buffer);

}  // namespace corvane::webview::channel
