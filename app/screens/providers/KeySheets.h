#pragma once
// The key sheets of API providers: the guided capture (key page, clipboard
// detection, manual paste) and the API key sheet (paste, save or remove).
// Window-modal; Escape cancels, Return confirms.

#include <QDialog>

#include <memory>

#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/ConnectApiKeyGuided.h"
#include "shared/connect/PasteKey.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The key sheets' services as the program builds them from the common ones.
KeySheetServices standardKeySheetServices(const ConnectSheetServices& common);

class ConnectApiKeyGuidedSheet : public QDialog {
    Q_OBJECT

public:
    ConnectApiKeyGuidedSheet(std::string providerSlug, KeySheetServices services,
                             std::shared_ptr<platform::ClipboardSource> clipboard, platform::UserDefaults defaults,
                             QWidget* parent = nullptr);
    ~ConnectApiKeyGuidedSheet() override;
    ConnectApiKeyGuidedModel& model() { return *model_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    std::shared_ptr<platform::ClipboardSource> clipboard_;
    std::unique_ptr<ConnectApiKeyGuidedModel> model_;
    std::unique_ptr<platform::ClipboardWatcher> watcher_;
    QLabel* intro_ = nullptr;
    QLabel* opened_ = nullptr;
    QLineEdit* manual_ = nullptr;
    QPushButton* savePasted_ = nullptr;
    QLabel* clipboardLine_ = nullptr;
    QLabel* ending_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* done_ = nullptr;
    QLabel* error_ = nullptr;
};

class PasteKeySheet : public QDialog {
    Q_OBJECT

public:
    PasteKeySheet(Provider provider, KeySheetServices services, QWidget* parent = nullptr);
    ~PasteKeySheet() override;
    PasteKeyModel& model() { return *model_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    std::unique_ptr<PasteKeyModel> model_;
    QLabel* stored_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace corvane
