#pragma once
// The bar above the section screens that tells of stored files Corvane could
// not read: what was reset and where the unreadable file is kept, one notice
// per file, until the person dismisses them.

#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class StoredFileResets;

class StoredFileNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit StoredFileNoticeBar(StoredFileResets& resets, QWidget* parent = nullptr);

    // The notices' texts as shown, one "title\nbody" per notice.
    QStringList shownTexts() const;
    QPushButton* dismissButton() const { return dismiss_; }

private:
    void rebuild();

    StoredFileResets& resets_;
    QVBoxLayout* rows_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QStringList shown_;
};

}  // namespace corvane
