/*
 * Builds the whole recovery screen once, in the constructor, from a finished presentation; later
 * changes need a new view. Each action button leads to choose(), which either emits repairPairing
 * at once or opens a confirmation box and emits only after the destructive button is clicked. The
 * view carries out no repair itself and leaves that to whoever is connected to the signal. Widgets
 * are owned through Qt parents, so nothing is deleted by hand.
 */
#include "shared/sync/PairingRecoveryView.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The parent owns the label, but the caller still has to add it to a layout. The scale multiplies
// the inherited point size, 10 pt at 1.3 giving 13 pt, so the font must be sized in points: Qt
// reports -1 for one sized in pixels.
QLabel* label(const QString& text, QWidget* parent, qreal scale = 1.0, bool bold = false, const char* colour = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    if (bold) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    if (colour) l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return l;
}

QFrame* card(QWidget* parent, const QString& identifier, const QString& accessible) {
    auto* c = new QFrame(parent);
    c->setObjectName(identifier);
    c->setAccessibleName(accessible);
    // The rule names the object because QLabel derives from QFrame: a bare QFrame selector would
    // paint the background and rounded corners on the labels inside too. The identifier must
    // therefore be usable as a style sheet name.
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(127,127,127,0.10); border-radius: 12px; }").arg(identifier));
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(4);
    return c;
}

// States without a case of their own, such as waiting and blocked, get the muted palette colour
// and so do not look like errors.
const char* statusColour(DiagnosticsStatus s) {
    switch (s) {
        case DiagnosticsStatus::ok: return "#2e9d47";
        case DiagnosticsStatus::stale: return "#d9822b";
        case DiagnosticsStatus::error: return "#d03b3b";
        default: return "palette(mid)";
    }
}

}  // namespace

PairingRecoveryView::PairingRecoveryView(PairingRecoveryPresentation presentation, QWidget* parent)
    : QWidget(parent), presentation_(std::move(presentation)) {
    // From here on the code reads presentation_, because the parameter has been moved from.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll);
    scroll->setObjectName(QStringLiteral("pairing-recovery"));
    // Lets the content follow the width of the viewport, so the word-wrapped labels wrap instead
    // of forcing sideways scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* headline = new QWidget(content);
    headline->setObjectName(QStringLiteral("recovery-headline"));
    // Joins both texts so that assistive technology can read the headline as one unit.
    headline->setAccessibleName(presentation_.headline + QStringLiteral(". ") + presentation_.headlineDetail);
    auto* hl = new QVBoxLayout(headline);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(6);
    hl->addWidget(label(presentation_.headline, headline, 1.3, true));
    hl->addWidget(label(presentation_.headlineDetail, headline, 1.0, false, "palette(mid)"));
    column->addWidget(headline);

    auto* chain = new QVBoxLayout;
    chain->setSpacing(10);
    chain->addWidget(label(presentation_.chainSectionTitle, content, 1.1, true));
    for (const auto& row : presentation_.rows) {
        auto* c = card(content, row.identifier, row.accessibilityLabel);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(label(row.title, c, 1.0, true));
        header->addStretch(1);
        header->addWidget(label(row.statusText, c, 0.85, true, statusColour(row.status)));
        // QLayout has no addLayout(), hence the cast. It is valid because card() installs a
        // QVBoxLayout; changing the layout there breaks this line.
        static_cast<QVBoxLayout*>(c->layout())->addLayout(header);
        c->layout()->addWidget(label(row.detailText, c, 0.9, false, "palette(mid)"));
        if (row.metaText) c->layout()->addWidget(label(*row.metaText, c, 0.85, false, "palette(mid)"));
        chain->addWidget(c);
    }
    column->addLayout(chain);

    if (const auto& f = presentation_.failure) {
        auto* c = card(content, QStringLiteral("recovery-failure"), f->accessibilityLabel);
        c->layout()->setSpacing(6);
        c->layout()->addWidget(label(f->classText, c, 0.85, true, "#d9822b"));
        c->layout()->addWidget(label(f->sentence, c, 0.9));
        c->layout()->addWidget(label(f->ctaText, c, 0.9, true));
        column->addWidget(c);
    }

    auto* repair = new QVBoxLayout;
    repair->setSpacing(10);
    repair->addWidget(label(presentation_.repairSectionTitle, content, 1.1, true));
    for (const auto& a : presentation_.actions) {
        // The button has no text of its own. Two labels in a layout inside it give a bold title
        // over a wrapping detail line, which a plain button caption cannot do.
        auto* button = new QPushButton(content);
        button->setObjectName(a.identifier);
        button->setAccessibleName(a.accessibilityLabel);
        button->setFlat(true);
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        auto* bl = new QVBoxLayout(button);
        bl->setContentsMargins(4, 4, 4, 4);
        bl->setSpacing(3);
        for (QLabel* l : {label(a.title, button, 1.0, true), label(a.detailText, button, 0.85, false, "palette(mid)")}) {
            // Without this the labels would take the mouse events, and clicks on the text would
            // not reach the button.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            bl->addWidget(l);
        }
        // QPushButton computes its size hint from its own text and icon, not from a layout inside
        // it, so the height is taken from the layout: a hint of 38 stays at 44, one of 61 gives
        // 61.
        button->setMinimumHeight(std::max(44, bl->sizeHint().height()));
        const auto action = a.action;
        // The action is captured by value, so the handler does not depend on the loop variable.
        // Passing this as context ends the connection when the view goes.
        connect(button, &QPushButton::clicked, this, [this, action] { choose(action); });
        repair->addWidget(button);
    }
    column->addLayout(repair);
    column->addStretch(1);
    // Comes last because QScrollArea needs the content's layout in place before it takes the
    // widget. It also takes ownership of the content.
    scroll->setWidget(content);
}

// The presenter decides which actions need confirming; an action without a confirmation is emitted
// directly.
void PairingRecoveryView::choose(PairingRepairAction action) {
    const auto confirmation = PairingRecoveryPresenter::confirmation(action);
    if (!confirmation) {
        emit repairPairing(action);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, confirmation->title, confirmation->title, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("recovery-confirmation"));
    box->setInformativeText(confirmation->message());
    QPushButton* confirm = box->addButton(confirmation->confirmTitle, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("recovery-confirm"));
    confirm->setAccessibleName(confirmation->accessibilityLabel);
    QPushButton* cancel = box->addButton(confirmation->cancelTitle, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("recovery-cancel"));
    // Enter then cancels, so a stray key press does not start a destructive action.
    box->setDefaultButton(cancel);
    // The box deletes itself once closed, which also resets pending_ to null because it is a
    // QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    pending_ = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm, action](QAbstractButton* b) {
        // Compares with the exact button, so cancelling or dismissing the box emits nothing.
        if (b == confirm) emit repairPairing(action);
    });
    // open() returns at once instead of running a nested event loop as exec() would, so the answer
    // arrives through the connection above, which has to be in place first.
    box->open();
}

}  // namespace corvane

#include "shared/kitwidgets/KeyboardFocus.h"
#include "moc_PairingRecoveryView.cpp"
