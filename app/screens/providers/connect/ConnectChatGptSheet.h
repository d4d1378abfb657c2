#pragma once
// "Connect OpenAI": signs the user in to OpenAI in the default browser, stores
// the tokens, refreshes usage and, when the subscription's price is unknown,
// asks for it. Shows the unofficial-connector notice until it was accepted
// once. Window-modal; Escape cancels the sign-in and closes.

#include <QDialog>

#include <memory>

#include "app/screens/providers/connect/ConnectNoticeSheet.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/ConnectChatGpt.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace corvane {

class ConnectChatGptSheet : public ConnectNoticeSheet {
    Q_OBJECT

public:
    explicit ConnectChatGptSheet(ConnectSheetServices services, QWidget* parent = nullptr);
    ~ConnectChatGptSheet() override;

    ConnectChatGptController& controller() { return *controller_; }

public slots:
    void done(int result) override;

protected:
    void render() override;

private:
    QWidget* buildContent();
    QWidget* buildSignInSteps(QWidget* parent);
    QWidget* buildPricePrompt(QWidget* parent);
    void openPasteFallback();

    ConnectSheetServices services_;
    std::unique_ptr<ConnectChatGptController> controller_;

    connect_ui::StatusBand statusBand_;
    QPushButton* statusCancel_ = nullptr;
    QWidget* addressRow_ = nullptr;
    QLineEdit* addressField_ = nullptr;
    QStackedWidget* middle_ = nullptr;
    QPushButton* signInButton_ = nullptr;
    QPushButton* recoveryButton_ = nullptr;
    QLabel* priceDetail_ = nullptr;
    QDoubleSpinBox* priceField_ = nullptr;
    QComboBox* currencyField_ = nullptr;
    QPushButton* savePriceButton_ = nullptr;
};

}  // namespace corvane
