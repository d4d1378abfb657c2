#pragma once
// A connection sheet behind the unofficial-connector notice: the notice is
// its first page until the user accepted it once for the sheet's kind, the
// sheet's own page comes second. The consent is read again each time the
// sheet comes on screen, so a reset elsewhere brings the notice back.

#include <QDialog>

#include "app/UnofficialConnectorDisclosure.h"

class QStackedWidget;

namespace corvane {

class ConnectNoticeSheet : public QDialog {
    Q_OBJECT

public:
    bool disclosureAccepted() const { return disclosureAccepted_; }

    void acceptDisclosure();
    void reloadDisclosure();

protected:
    // Only the notice gets a minimum height (`noticeHeight`): one on the
    // stack would hide what the sheet's own page needs and squeeze it.
    ConnectNoticeSheet(UnofficialConnectorKind kind, std::optional<platform::UserDefaults> defaults, int minimumWidth,
                       int noticeHeight, QWidget* parent);

    QStackedWidget* pages() const { return pages_; }
    // Draws the sheet for the current consent; the page is chosen already.
    virtual void render() = 0;

    void showEvent(QShowEvent* event) override;

private:
    void consentChanged();

    UnofficialConnectorKind kind_;
    UnofficialConnectorDisclosureStore store_;
    bool disclosureAccepted_ = false;
    QStackedWidget* pages_ = nullptr;
};

}  // namespace corvane
