#pragma once
// One money value drawn as a small tinted tile: the meaning as a caption, the
// amount (or "••••" when hidden) and a line on what kind of amount it is.

#include <QFrame>
#include <QLabel>

#include "shared/kit/Money.h"
#include "shared/kitwidgets/InPlace.h"

namespace corvane {

class CorvaneMoneyLabel : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    explicit CorvaneMoneyLabel(const CorvaneMoneyEntry& entry, bool isRedacted = false, QWidget* parent = nullptr);

    const CorvaneMoneyEntry& entry() const { return entry_; }
    bool isRedacted() const { return redacted_; }
    void setEntry(const CorvaneMoneyEntry& entry);
    void setRedacted(bool redacted);
    // Formatting locale, the current one unless set (tests pin it).
    void setLocale(const QLocale& locale);

    QLabel* titleLabel() const { return title_; }
    QLabel* amountLabel() const { return amount_; }
    QLabel* captionLabel() const { return caption_; }
    const CorvaneMoneyLabelModel& model() const { return model_; }
    // Its three texts come from the entry it took.
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::own; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    CorvaneMoneyEntry entry_;
    bool redacted_ = false;
    QLocale locale_;
    CorvaneMoneyLabelModel model_;
    QLabel* title_;
    QLabel* amount_;
    QLabel* caption_;
};

}  // namespace corvane
