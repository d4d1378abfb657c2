#pragma once
// The sheet in which the user reads the connection audit log: what is
// logged, then the connections newest first with identical neighbours
// folded into one row with a count; "Clear log" empties it at once.
// English or Polish as isPolishLanguage() says when it is built.

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QListWidget;
class QPushButton;

namespace corvane {

class PrivacyAuditLog;

class ConnectionLogSheet : public QDialog {
    Q_OBJECT
public:
    using HostNames = std::function<std::string(std::string_view)>;
    ConnectionLogSheet(PrivacyAuditLog& log, HostNames displayHostName, QWidget* parent = nullptr);

private:
    void render();

    PrivacyAuditLog& log_;
    HostNames displayHostName_;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* clear_ = nullptr;
};

}  // namespace corvane
