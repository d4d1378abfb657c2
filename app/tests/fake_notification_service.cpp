// The desktop's notification server for real-program checks: owns
// org.freedesktop.Notifications on the session bus and reports, one line
// each on standard output, every notice shown ("notify ID SUMMARY | BODY |
// ACTIONS") and every notice the program closes ("closed ID"). A line
// "invoke ID ACTION" on standard input answers as a person's click on that
// button would. It prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/qt/notifications/tests/fake_notification_server.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    corvane::testing::FakeNotificationServer server;
    std::size_t shown = 0, closed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto calls = server.calls();
        for (; shown < calls.size(); ++shown) {
            const auto& c = calls[shown];
            std::printf("notify %u %s | %s | %s\n", c.id, c.summary.toUtf8().constData(), c.body.toUtf8().constData(),
                        c.actions.join(QLatin1Char(',')).toUtf8().constData());
        }
        const auto ids = server.closedIds();
        for (; closed < ids.size(); ++closed) std::printf("closed %u\n", ids[closed]);
        std::fflush(stdout);
    });
    poll.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            unsigned id = 0;
            char action[128] = {};
            if (std::sscanf(line.c_str(), "invoke %u %127s", &id, action) == 2)
                server.invokeAction(id, QString::fromUtf8(action));
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
