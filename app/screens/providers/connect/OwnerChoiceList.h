#pragma once
// The organisations a sheet lets the person choose among: one radio button
// each ("Team Ops — Claude Max 20x"), one checked, arrows moving between
// them. Hidden while it holds none.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "shared/connect/PasteCredential.h"

class QButtonGroup;
class QRadioButton;

namespace corvane {

class OwnerChoiceList : public QWidget {
public:
    // `chosen` runs when the person checks another one.
    OwnerChoiceList(const QString& accessibleName, std::function<void(const std::string& id)> chosen,
                    QWidget* parent);

    // Rebuilt only when the choices change; `checkedId` checked (none when
    // it is not among them). True when the list was rebuilt.
    bool show(const std::vector<OwnerIdChoice>& choices, const std::string& checkedId);
    QRadioButton* checkedButton() const;
    std::string checkedId() const;

private:
    std::function<void(const std::string&)> chosen_;
    QButtonGroup* group_;
    std::vector<OwnerIdChoice> shown_;
};

}  // namespace corvane
