#pragma once
// A paste sheet: the user copies a credential out of another program, the
// sheet picks it up from the clipboard (a paste by hand works too), takes the
// id of the account or organisation it belongs to, stores both, refreshes
// and closes. Header, status banner, the service's numbered steps, the
// credential field with its counter, the id card, the error box and the
// footer; one service's sheet configures it with a PasteSheetConfig.
// Window-modal; Escape cancels, Return saves.

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/PasteCredential.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane {

class OwnerChoiceList;

namespace connect_ui {
struct StatusBand;
}

// What a service's steps are built with.
struct PasteSheetParts {
    QWidget* content;  // the parent of the steps' widgets
    std::shared_ptr<platform::ClipboardSource> clipboard;
    const ConnectSheetServices& services;
};

// The steps of one service's sheet: numbered cards before the paste step
// ("I'll paste for you"), then what that step shows above the credential
// field.
struct PasteSheetSteps {
    struct Step {
        QString title;
        QWidget* content;
    };
    std::vector<Step> before;
    std::vector<QWidget*> pasteLead;
};

// One service's sheet, its texts translated by whoever fills it in; the
// texts both sheets share come from the service's own translation context.
struct PasteSheetConfig {
    QString objectName;
    QString title;
    QString subtitle;
    // The sheet's first height; its steps scroll, so it may be lower where
    // the screen is (a small laptop's under its panel).
    int height = 660;
    // The masked credential field.
    QString fieldName;
    QString fieldPlaceholder;
    QString fieldAccessibleName;
    // The id card: heading, the tag beside it, its field and the note under it.
    QString ownerHeading;
    QString ownerTag;
    QString ownerFieldName;
    QString ownerPlaceholder;
    QString ownerNote;
    // Finds an owner id left empty on Save; none: the service's own rule.
    OwnerIdFinder findOwnerId;
    std::function<PasteSheetSteps(const PasteSheetParts& parts)> steps;
};

class PasteCredentialSheet : public QDialog {
    Q_OBJECT

public:
    PasteCredentialSheet(const PasteCredentialService& service, const PasteSheetConfig& config,
                         const ConnectSheetServices& services, QWidget* parent = nullptr);
    ~PasteCredentialSheet() override;

    PasteCredentialModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* stepCard(int number, const QString& title, QWidget* content);
    QWidget* ownerCard(const PasteSheetConfig& config, QWidget* parent);
    QWidget* errorBox(QWidget* parent);
    void render();

    std::shared_ptr<platform::ClipboardSource> clipboard_;
    std::unique_ptr<PasteCredentialModel> model_;
    std::unique_ptr<platform::ClipboardWatcher> watcher_;

    std::unique_ptr<connect_ui::StatusBand> banner_;
    QLineEdit* credentialField_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLineEdit* ownerField_ = nullptr;
    QLabel* ownerNote_ = nullptr;
    QString defaultOwnerNote_;
    // The owner ids to choose among, once Save found several.
    OwnerChoiceList* choices_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace corvane
