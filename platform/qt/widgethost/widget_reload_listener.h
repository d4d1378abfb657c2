#pragma once
// The widget host's side of WidgetHost::reloadAllTimelines(): subscribes to
// the reload signal on the session bus and says when it arrived.
#include <QObject>

namespace corvane::platform {

class WidgetReloadListener : public QObject {
    Q_OBJECT
public:
    explicit WidgetReloadListener(QObject* parent = nullptr);
    // False without a reachable session bus (logged); the host then relies
    // on its snapshot watcher.
    bool isListening() const { return listening_; }

signals:
    void reloadRequested();

private slots:
    void onSignal();

private:
    bool listening_ = false;
};

}  // namespace corvane::platform
