#pragma once
// The provider edit sheet: adds a provider or edits one, by kind. Works on a
// copy; nothing reaches the store before Add or Save. Window-modal; Escape
// cancels, Return confirms.

#include <QDialog>

#include "shared/providers/ProviderEditModel.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane {

class CorvaneSelectionField;

class ProviderEditSheet : public QDialog {
    Q_OBJECT

public:
    ProviderEditSheet(ProviderStore& store, Provider provider, bool isNew, QWidget* parent = nullptr);

    const ProviderEditModel& model() const { return model_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void build();
    void render();

    ProviderStore& store_;
    ProviderEditModel model_;
    QWidget* form_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* stripTitle_ = nullptr;
    QLabel* vaultHint_ = nullptr;
    QLabel* priceHint_ = nullptr;
    CorvaneSelectionField* claudePlan_ = nullptr;
    CorvaneSelectionField* chatGptPlan_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace corvane
