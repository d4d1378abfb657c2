#pragma once
// A link that is a control of its own: Tab reaches it, Space or Return opens
// it, and a screen reader hears a link named by its words. Drawn as link
// text in the accent colour, underlined; `clicked` says it was opened.

#include <QPushButton>

namespace corvane::kit {

class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return opens the link, also inside a dialog whose default button would take it.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace corvane::kit
