#pragma once
// The embedded browser in a process of its own: the program's Module over
// corvane-browser. The process starts when a profile is first asked for,
// keeps the one persistent profile on disk, and ends once nothing holds a
// profile or reads documents any more, so the memory and threads of the web
// engine go with it. Cookies and documents come back over its pipe, and only
// what was asked for. A process that crashes, or stops answering within its
// allowance, is ended and said to the sheets whose pages it showed; a reading
// under way then ends too, within its own limit.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/webview/EmbeddedBrowser.h"

class QProcess;

namespace corvane::webview {

class EngineProcess final : public QObject, public Module {
public:
    struct Options {
        QString executable;            // corvane-browser
        QStringList engineArguments;   // test builds: handed to the engine after --webEngineArgs
        QByteArray testCaPem;          // test builds: certificates this CA issued are accepted
        // A process silent for longer (it answers a ping every two seconds)
        // has stopped answering.
        std::chrono::milliseconds answerAllowance{15000};
        // How much later than its own limit a reading may answer.
        std::chrono::milliseconds readingGrace{5000};
    };
    explicit EngineProcess(Options options, QObject* parent = nullptr);
    ~EngineProcess() override;  // a process still running is ended at once

    std::shared_ptr<BrowserSession> persistentSession(const QString& storagePath) override;
    BrowserSession* openedPersistentSession() override;
    std::shared_ptr<BrowserSession> offTheRecordSession() override;
    std::unique_ptr<BrowserView> createView(std::shared_ptr<BrowserSession> session, ViewOptions options,
                                             QWidget* parent) override;
    void prepareView(const std::shared_ptr<BrowserSession>& session) override;
    void readDocuments(std::shared_ptr<BrowserSession> session, DocumentRequest request,
                       std::function<void(DocumentReading)> done) override;
    void whenProfileSettled(std::function<void(ProfileClosing)> done) override;
    void watchCookies(CookieWatch watch) override;
    std::optional<std::vector<BrowserCookieRecord>> watchedCookies() const override;

    // Ends the browser: its windows closed, the persistent profile written
    // out and the process gone, running the event loop meanwhile; ended by
    // force after `allowance`. True when the profile was written (or none
    // was open).
    bool shutDown(std::chrono::milliseconds allowance);

    bool running() const;
    qint64 processId() const;  // 0 while none runs
    int processesStarted() const { return started_; }
    // How the last process ended ("status 0", "crashed", ...), whether that
    // was a clean end, and which it was; none before the first has ended.
    struct Ending {
        bool clean = false;
        QString description;
        qint64 process = 0;
    };
    std::optional<Ending> lastEnding() const { return lastEnding_; }
    // How many ended otherwise than cleanly when asked to (a crash, a kill, a
    // sanitizer's report), so far.
    int processesEndedBadly() const { return endedBadly_; }

    // The handles' side. Handles belong to an epoch: the process that
    // serves them, or, made while the last one ends, the next one.
    class Session;
    class View;
    int epoch() const { return epoch_; }
    void send(int epoch, QJsonObject command);
    int nextId() { return nextId_++; }
    void sessionGone(Session& session);
    void request(int epoch, QJsonObject command, std::function<void(const QJsonObject&)> answer);
    void viewMade(int id, View* view) { views_[id] = view; }
    void viewGone(int id) { views_.erase(id); }

private:
    struct Reading {
        int epoch = 0;
        std::shared_ptr<BrowserSession> session;  // held until it answers
        std::size_t documents = 0;
        std::function<void(DocumentReading)> done;
        std::unique_ptr<QTimer> deadline;
    };
    struct Answer {
        int epoch = 0;
        std::function<void(const QJsonObject&)> done;
    };
    void start();
    void write(const QByteArray& bytes);
    void receive();
    void dispatch(const QJsonObject& message);
    void finishReading(int id, DocumentReading reading);
    void endIfIdle();
    void quit();
    void stopAnswering(const QString& why);
    void processEnded(bool clean, const QString& description);
    void settle(ProfileClosing closing);
    void sendWatch(Session& session);
    void killGroup();

    Options options_;
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
    int epoch_ = 1;         // new handles join this one
    int processEpoch_ = 0;  // the running process's
    int started_ = 0;
    int endedBadly_ = 0;
    int nextId_ = 1;
    bool quitting_ = false;
    bool shuttingDown_ = false;
    bool writing_ = false;  // inside write()
    std::chrono::steady_clock::time_point quitAt_;
    std::vector<QByteArray> waiting_;  // commands for the next process
    QByteArray inbox_;
    QTimer ping_;
    std::chrono::steady_clock::time_point lastHeard_;
    std::chrono::steady_clock::time_point lastTick_;
    std::optional<BrowserEnd> cause_;
    std::optional<Ending> lastEnding_;

    std::map<int, Session*> sessions_;
    int closingSessions_ = 0;
    std::weak_ptr<BrowserSession> persistent_;
    int persistentId_ = 0;
    bool persistentClosing_ = false;
    bool lastCloseWritten_ = true;
    std::vector<std::function<void(ProfileClosing)>> settling_;
    std::map<int, View*> views_;
    std::map<int, Answer> answers_;
    std::map<int, Reading> readings_;
    CookieWatch watch_;
    std::optional<std::vector<BrowserCookieRecord>> watched_;
};

// The program's browser, made on first use: null (with one log line) when
// its executable is not installed.
EngineProcess* standardBrowser();
// The program's browser only when it has been made; never makes it.
EngineProcess* madeStandardBrowser();
// The loopback test CA the embedded browser trusts, in a test-mode run only
// (CORVANE_TEST_CA_FILE); empty otherwise.
QByteArray testCaPem();

}  // namespace corvane::webview
