#include "app/screens/providers/connect/ConnectNoticeSheet.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

ConnectNoticeSheet::ConnectNoticeSheet(UnofficialConnectorKind kind, std::optional<platform::UserDefaults> defaults,
                                       int minimumWidth, int noticeHeight, QWidget* parent)
    : QDialog(parent), kind_(kind), store_(std::move(defaults)) {
    setWindowModality(Qt::WindowModal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    pages_->setMinimumWidth(minimumWidth);
    auto* notice = new UnofficialConnectorDisclosureView([this] { reject(); }, [this] { acceptDisclosure(); }, pages_);
    notice->setWindowFlags(Qt::Widget);
    notice->setMinimumHeight(noticeHeight);
    pages_->addWidget(notice);
    root->addWidget(pages_);
}

void ConnectNoticeSheet::acceptDisclosure() {
    store_.acknowledge(kind_);
    disclosureAccepted_ = true;
    consentChanged();
}

void ConnectNoticeSheet::reloadDisclosure() {
    disclosureAccepted_ = store_.hasAcknowledged(kind_);
    consentChanged();
}

void ConnectNoticeSheet::consentChanged() {
    pages_->setCurrentIndex(disclosureAccepted_ ? 1 : 0);
    render();
}

void ConnectNoticeSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    reloadDisclosure();
}

}  // namespace corvane

#include "moc_ConnectNoticeSheet.cpp"
