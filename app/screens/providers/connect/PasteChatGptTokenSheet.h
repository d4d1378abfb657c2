#pragma once
// The advanced manual recovery of the ChatGPT connection: the user copies the
// sign-in token out of the coding tool's credentials file, the sheet picks it
// up from the clipboard, stores it and refreshes. Window-modal; Escape
// cancels, Return saves.

#include <QDialog>

#include <memory>

#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/PasteChatGptToken.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane {

class PasteChatGptTokenSheet : public QDialog {
    Q_OBJECT

public:
    explicit PasteChatGptTokenSheet(const ConnectSheetServices& services, QWidget* parent = nullptr);
    ~PasteChatGptTokenSheet() override;

    PasteChatGptTokenModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildStepCard(int number, const QString& title, QWidget* content);
    QWidget* buildCommandRow(const QString& command);
    void render();

    std::shared_ptr<platform::ClipboardSource> clipboard_;
    std::unique_ptr<PasteChatGptTokenModel> model_;
    std::unique_ptr<platform::ClipboardWatcher> watcher_;

    QWidget* banner_ = nullptr;
    QLabel* bannerSymbol_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QLineEdit* tokenField_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLineEdit* accountField_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace corvane
