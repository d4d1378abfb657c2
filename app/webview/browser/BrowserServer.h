#pragma once
// The browser process's side of the channel (app/webview/BrowserChannel.h):
// reads the program's commands from one descriptor, drives the engine, and
// writes answers and events to another. It hands back only what a command
// asked for: the values of the cookies named in a reading, the documents
// of a reading, the events of a page window.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/webview/browser/Engine.h"

namespace corvane::browser {

class BrowserServer final : public QObject {
public:
    // `in` and `out` are the channel's descriptors; `done(status)` runs once
    // the process may end.
    BrowserServer(int in, int out, std::function<void(int status)> done);
    ~BrowserServer() override;

    void log(Level level, const QString& message);
    // Closes every window and profile (the persistent one written out),
    // then ends. Also when the program has gone.
    void shutDown();

private:
    struct Watch {
        QStringList names;
        QString host;
        std::optional<QJsonArray> last;  // none until the first report
    };
    void readCommands();
    void handle(const QJsonObject& command);
    void send(QJsonObject message);
    void closeSession(int id, std::function<void()> then);
    void closeNextSession();
    void whenIdle(int id, std::function<void()> then);
    void reportWatched(int id);
    PageWindow::Report viewReport(int view);
    Session* session(const QJsonObject& command, const char* field = "id");

    int in_;
    int out_;
    std::function<void(int)> done_;
    QSocketNotifier notifier_;
    QByteArray buffer_;
    QByteArray testCaPem_;
    bool broken_ = false;
    bool shuttingDown_ = false;
    // While the persistent profile is being closed, later commands wait, so
    // one opened right after finds it written and free.
    bool closing_ = false;
    std::vector<QJsonObject> held_;
    std::map<int, std::unique_ptr<Session>> sessions_;
    std::map<int, Watch> watches_;
    std::map<int, std::unique_ptr<PageWindow>> views_;
    // A page window made ahead for a profile (by its id), taken by the
    // profile's next view.
    std::map<int, std::unique_ptr<PageWindow>> spareWindows_;
    std::map<int, int> viewSessions_;
};

}  // namespace corvane::browser
