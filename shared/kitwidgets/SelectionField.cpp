/*
 * Offers a list of options as a box that opens a checkable menu, with an optional title above. The
 * stored options and selection are the source for the menu's marks, the box text and the
 * accessible face. A choice from the menu or from assistive technology is stored, shown through
 * refresh() and then signalled; values set by code are shown without a signal. New options rebuild
 * the menu first. The box measures and paints its text with the same wrapping helper.
 */
#include "shared/kitwidgets/SelectionField.h"

#include <QActionGroup>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 11;
constexpr int kGap = 10;        // between text and chevron
constexpr int kMinSpacer = 8;   // the chevron keeps at least this distance
constexpr int kChevron = 12;
constexpr qreal kFieldRadius = 10;

// The text wrapped to at most two lines, the second elided.
QStringList twoLines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    // No room to wrap: the whole text comes back as one line, which still gives callers a line
    // count of 1.
    if (width <= 0) return {text};
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line breaks, so it is set before textLength() is read.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes all the remaining text, not just what fits, so elidedText()
            // can cut it with an ellipsis. For a text that needs three lines, the third is folded
            // in here.
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Callers multiply the line spacing by the list size, so it is never left empty.
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

// The box: draws its own rounded field, the choice in up to two lines and
// the chevron; clicking anywhere opens the menu.
class SelectionBox : public QToolButton {
public:
    explicit SelectionBox(QWidget* parent) : QToolButton(parent) {
        setPopupMode(QToolButton::InstantPopup);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setCursor(Qt::PointingHandCursor);
    }

    // The width asks for the whole text on one line, while the height follows the lines needed at
    // the current width. At 240 pixels the text gets 240 - 24 - 10 - 12 = 194; two lines of 16
    // then give 22 + 32 = 54.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int textWidth = std::max(40, width() - 2 * kPadX - kGap - kChevron);
        const int lines = int(twoLines(text(), font(), textWidth).size());
        return {2 * kPadX + metrics.horizontalAdvance(text()) + kMinSpacer + kGap + kChevron,
                2 * kPadY + lines * metrics.lineSpacing()};
    }
    // Leaves out the text width, so a layout can squeeze the box to 24 + 8 + 12 = 44 pixels
    // however long the choice is.
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font());
        return {2 * kPadX + kMinSpacer + kChevron, 2 * kPadY + metrics.lineSpacing()};
    }
    bool hasHeightForWidth() const override { return true; }
    // At a width of 46 or less nothing is left for text, and the height is that of one line.
    int heightForWidth(int w) const override {
        const QFontMetrics metrics(font());
        const int lines = int(twoLines(text(), font(), w - 2 * kPadX - kGap - kChevron).size());
        return 2 * kPadY + lines * metrics.lineSpacing();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(frame, kFieldRadius, kFieldRadius);
        painter.fillPath(path, kit::color(KitTint{KitColor::primary, 0.055}, palette()));
        painter.setPen(QPen(kit::color(KitTint{KitColor::primary, 0.1}, palette()), 1));
        painter.drawPath(path);

        const QFontMetrics metrics(font());
        const int textWidth = width() - 2 * kPadX - kGap - kChevron;
        const QStringList lines = twoLines(text(), font(), textWidth);
        painter.setPen(kit::color(KitColor::primary, palette()));
        // Centres the block of lines: in a height of 54, two lines of 16 start at 11.
        int y = (height() - int(lines.size()) * metrics.lineSpacing()) / 2;
        for (const QString& line : lines) {
            painter.drawText(QRect(kPadX, y, textWidth, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += metrics.lineSpacing();
        }
        const QIcon chevron = platform::Symbols::tintedIcon(QStringLiteral("chevron.up.chevron.down"),
                                                            kit::color(KitColor::secondary, palette()),
                                                            QSize(kChevron, kChevron));
        chevron.paint(&painter, QRect(width() - kPadX - kChevron, (height() - kChevron) / 2, kChevron, kChevron));
    }
};

}  // namespace

CorvaneSelectionField::CorvaneSelectionField(const QString& title, std::vector<CorvaneSelectionOption> options,
                                             const QVariant& selection, bool showsTitle, const QString& placeholder,
                                             QWidget* parent)
    : QWidget(parent), title_(title), options_(std::move(options)), selection_(selection), placeholder_(placeholder) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(showsTitle ? 5 : 0);
    if (showsTitle) {
        caption_ = new QLabel(title_, this);
        caption_->setTextFormat(Qt::PlainText);
        QFont font = caption_->font();
        if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setWeight(QFont::DemiBold);
        caption_->setFont(font);
        QPalette pal = caption_->palette();
        pal.setColor(QPalette::WindowText, kit::color(KitColor::secondary, palette()));
        caption_->setPalette(pal);
        layout->addWidget(caption_);
    }
    box_ = new SelectionBox(this);
    // setMenu() does not take ownership; the box, as parent, deletes the menu.
    menu_ = new QMenu(box_);
    box_->setMenu(menu_);
    box_->setAccessibleName(title_);
    box_->setAccessibleDescription(tr("Opens a list of choices"));
    // A choice box: read as its title and the current choice.
    kit::setAccessibleFace(box_, kit::choiceBoxFace([this] { box_->showMenu(); }, [this] { return selectedTitle(); },
                                                    [this] {
                                                        std::vector<kit::AccessibleChoice> all;
                                                        for (const auto& o : options_)
                                                            all.push_back({o.title, o.value == selection_});
                                                        return all;
                                                    },
                                                    [this](int i) {
                                                        // The index comes from the caller of the face; with
                                                        // three options only 0 to 2 are accepted.
                                                        if (i < 0 || i >= int(options_.size())) return;
                                                        // Stored and shown before the signal, so a slot that
                                                        // reads the field finds the new choice.
                                                        selection_ = options_[std::size_t(i)].value;
                                                        refresh();
                                                        emit selectionChanged(selection_);
                                                    }));
    layout->addWidget(box_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    rebuildMenu();
}

QString CorvaneSelectionField::selectedTitle(const std::vector<CorvaneSelectionOption>& options,
                                             const QVariant& selection, const QString& placeholder) {
    // The first match wins when two options share a value; no match gives the placeholder.
    for (const auto& option : options)
        if (option.value == selection) return option.title;
    return placeholder;
}

QString CorvaneSelectionField::selectedTitle() const { return selectedTitle(options_, selection_, placeholder_); }

void CorvaneSelectionField::setSelection(const QVariant& value) {
    selection_ = value;
    refresh();
}

// Keeps the selection even if the new list lacks it; the box then shows the placeholder.
void CorvaneSelectionField::setOptions(std::vector<CorvaneSelectionOption> options) {
    options_ = std::move(options);
    rebuildMenu();
}

void CorvaneSelectionField::rebuildMenu() {
    // Also deletes the old actions, which the menu owns, and their connections with them.
    menu_->clear();
    for (const auto& option : options_) {
        QAction* action = menu_->addAction(option.title);
        // Triggering a checkable action flips its own mark; refresh() sets it again, so picking
        // the current choice leaves it checked.
        action->setCheckable(true);
        action->setData(option.value);
        // The value is captured by copy, so the action does not depend on the options_ element,
        // which setOptions() can replace.
        connect(action, &QAction::triggered, this, [this, value = option.value] {
            selection_ = value;
            refresh();
            emit selectionChanged(value);
        });
    }
    refresh();
}

void CorvaneSelectionField::refresh() {
    // Only the option that is the selection carries the check mark.
    for (QAction* action : menu_->actions()) action->setChecked(action->data() == selection_);
    box_->setText(selectedTitle());
    // A new text can need one line or two, so the layout has to ask for the height again.
    box_->updateGeometry();
    box_->update();
    kit::announceChange(box_);
}

}  // namespace corvane

#include "moc_SelectionField.cpp"
