#include "app/screens/providers/connect/OwnerChoiceList.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvane {

OwnerChoiceList::OwnerChoiceList(const QString& accessibleName, std::function<void(const std::string& id)> chosen,
                                 QWidget* parent)
    : QWidget(parent), chosen_(std::move(chosen)), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("ownerChoices"));
    setAccessibleName(accessibleName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    group_->setExclusive(true);
    hide();
}

bool OwnerChoiceList::show(const std::vector<OwnerIdChoice>& choices, const std::string& checkedId) {
    const bool fresh = choices != shown_;
    if (fresh) {
        for (QAbstractButton* old : group_->buttons()) {
            group_->removeButton(old);
            delete old;
        }
        shown_ = choices;
        for (const auto& choice : shown_) {
            auto* radio = new QRadioButton(
                choice.plan.isEmpty() ? choice.name : choice.name + QStringLiteral(" \u2014 ") + choice.plan, this);
            radio->setObjectName(QStringLiteral("ownerChoice"));
            radio->setProperty("ownerId", QString::fromStdString(choice.id));
            group_->addButton(radio);
            layout()->addWidget(radio);
            connect(radio, &QRadioButton::toggled, this, [this, id = choice.id](bool on) {
                if (on && chosen_) chosen_(id);
            });
        }
        setVisible(!shown_.empty());
    }
    const QString wanted = QString::fromStdString(checkedId);
    bool any = false;
    for (QAbstractButton* radio : group_->buttons())
        if (radio->property("ownerId").toString() == wanted) {
            any = true;
            if (!radio->isChecked()) {
                const QSignalBlocker quiet(radio);
                radio->setChecked(true);
            }
        }
    if (!any && group_->checkedButton()) {
        // An id typed by hand: none of the list is the one.
        group_->setExclusive(false);
        const QSignalBlocker quiet(group_->checkedButton());
        group_->checkedButton()->setChecked(false);
        group_->setExclusive(true);
    }
    return fresh;
}

QRadioButton* OwnerChoiceList::checkedButton() const { return qobject_cast<QRadioButton*>(group_->checkedButton()); }

std::string OwnerChoiceList::checkedId() const {
    const auto* checked = group_->checkedButton();
    return checked ? checked->property("ownerId").toString().toStdString() : std::string();
}

}  // namespace corvane
