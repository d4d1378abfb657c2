#pragma once
// Whether the tray shows the program's icon now: the one answer the window's
// close, the welcome and Settings read, kept by the tray as its host comes
// and goes.

#include <QObject>

namespace corvane {

class TrayPresence : public QObject {
    Q_OBJECT
public:
    explicit TrayPresence(bool present = false, QObject* parent = nullptr) : QObject(parent), present_(present) {}
    bool present() const { return present_; }
    void set(bool present) {
        if (present == present_) return;
        present_ = present;
        emit changed(present_);
    }

signals:
    void changed(bool present);

private:
    bool present_;
};

}  // namespace corvane
