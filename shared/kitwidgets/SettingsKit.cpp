/*
 * Builds the pieces of a settings page: cards and subsections with a body layout to fill, captions
 * and rows, and controls for a switch, a choice, a slider and a stepper. A control's value changes
 * in two ways. User input is stored, shown and then announced with a signal, while setOn(),
 * setSelection() and setValue() store and show without announcing. The choice, slider and stepper
 * funnel both ways through a refresh() that derives the display from the stored members, so it
 * runs last in their constructors, once the child widgets exist. Their takeFigures() carries the
 * state of a second instance, the draft, into the live control.
 */
#include "shared/kitwidgets/SettingsKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/SegmentedChoice.h"
#include "shared/kitwidgets/SliderWheelGuard.h"
#include "shared/settings/SettingsFormatting.h"

namespace corvane {
namespace {

// Looks the text up in the "SettingsKit" translation context. Without a matching translation Qt
// returns the source text, so the English literal is also the fallback.
QString kitText(const char* text) { return QCoreApplication::translate("SettingsKit", text); }

// Changes WindowText alone, the role a QLabel draws its text with, and puts it into a copy of the
// label's own palette so the other roles stay as they were.
void setSecondary(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kit::color(KitColor::secondary, label->palette()));
    label->setPalette(p);
}

// Multiplies the font the widget has now, so a second call compounds: 10 pt scaled by 0.88 and
// again by 0.5 ends at 4.4 pt. The font must be sized in points, since pointSizeF() is -1 for one
// sized in pixels. The weight is set on each call, so leaving it out resets the font to normal.
void scaleFont(QWidget* w, double factor, QFont::Weight weight = QFont::Normal) {
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    f.setWeight(weight);
    w->setFont(f);
}

// Returns a label in either case, so callers can add it to a layout without a test. A label hidden
// explicitly stays hidden when its parent is shown, and a box layout gives it no room.
QLabel* iconLabel(const QString& icon, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedWidth(20);
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull()) l->setPixmap(themed.pixmap(16, 16));
    // Without the icon in the desktop's theme no empty slot indents the title.
    else l->hide();
    return l;
}


// The settings switch: a pill track with a knob at the end the switch is set
// to, so on and off read without relying on colour alone.
class SwitchBox : public QCheckBox, public in_place::Figures {
public:
    using QCheckBox::QCheckBox;
    // Accepts the draft without reading it, so the checked state here stays as it is.
    bool takeFigures(QWidget&) override { return true; }
    // Paired with minimumSizeHint() so a tight layout cannot squeeze the switch below the size of
    // the track, whose coordinates in paintEvent() are fixed numbers rather than derived from the
    // widget's size.
    QSize sizeHint() const override { return {34, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QCheckBox takes clicks only where the style would place its indicator and label. The pill is
    // painted by hand and need not match that area, so the whole widget is made clickable.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // Replaces the style's drawing entirely, so the checked, disabled and focused looks all have
    // to be produced here.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(0, 1, 34, 18);
        QColor fill = isChecked() ? kit::color(KitColor::accent, palette()) : QColor(0xb9, 0xb9, 0xbe);
        // Overrides the fill for both states, which leaves the knob's position as the one sign of
        // on or off while disabled.
        if (!isEnabled()) fill = QColor(0xdc, 0xdc, 0xe0);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(track, 9, 9);
        const double knob = 14;
        // The knob keeps 2 px from the track's end. QRectF::right() is left plus width, here 34,
        // so the knob starts at 34 - 2 - 14 = 18 when on and at 2 when off. The integer QRect
        // would give 33 for the same edge.
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        p.setBrush(QColor(Qt::white));
        p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            // The ring is inset by half its 1.5 px pen, so the stroke stays inside the track's
            // outline. The corner radius shrinks by the same amount, from 9 to 8.25, to stay
            // parallel to it.
            p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), 8.25, 8.25);
        }
    }
};

}  // namespace

// The common small grey text of the kit. It wraps by default, and callers that need a single line
// turn wrapping off afterwards, as the disclosure row and the slider do for their values.
QLabel* settingsCaption(const QString& text, QWidget* parent, bool smaller) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Without this QLabel guesses the format, and a text containing something like a tag would be
    // rendered as rich text instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    scaleFont(l, smaller ? 0.8 : 0.88);
    setSecondary(l);
    return l;
}

QFrame* settingsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("settings-divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    // A plain QFrame line is drawn in the WindowText colour, so this role decides the colour of
    // the divider.
    p.setColor(QPalette::WindowText, kit::hairline(line->palette()));
    line->setPalette(p);
    return line;
}

// The header with icon and title comes first and body_ below it. Content belongs in body_, which
// keeps its own spacing and stays under the title however much is added.
SettingsCard::SettingsCard(const QString& title, const QString& icon, QWidget* parent) : CardChrome(parent) {
    setObjectName(QStringLiteral("settings-card"));
    auto* layout = contentLayout();
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (!icon.isEmpty()) header->addWidget(iconLabel(icon, this));
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("settings-card-title"));
    title_->setWordWrap(true);
    scaleFont(title_, 1.08, QFont::DemiBold);
    // The stretch gives the title the width left beside the icon, so a long title wraps within the
    // card.
    header->addWidget(title_, 1);
    layout->addLayout(header);
    body_ = new QVBoxLayout;
    body_->setSpacing(10);
    layout->addLayout(body_);
}

// Built like the card, a heading above a body_ to fill, but without margins, so it lines up with
// the content around it.
SettingsSubsection::SettingsSubsection(const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("settings-subsection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("settings-subsection-title"));
    heading->setWordWrap(true);
    scaleFont(heading, 0.95, QFont::DemiBold);
    setSecondary(heading);
    layout->addWidget(heading);
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    layout->addLayout(body_);
}

// Key and value are both aligned to the top, so the key stays level with the first line of a value
// that wraps.
SettingsKeyValueRow::SettingsKeyValueRow(const QString& key, const QString& value, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* k = settingsCaption(key, this);
    // A column of at least 130 px that a longer key widens, never cuts.
    k->setMinimumWidth(130);
    k->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    k->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* v = new QLabel(value, this);
    v->setWordWrap(true);
    row->addWidget(k, 0, Qt::AlignTop);
    row->addWidget(v, 1, Qt::AlignTop);
}

SettingsDisclosureRow::SettingsDisclosureRow(const QString& title, const QString& subtitle, const QString& icon,
                                             const QString& value, std::function<void()> action, QWidget* parent)
    : QFrame(parent), spokenTitle_(title) {
    // An empty std::function throws when called, so a row without an action is left unconnected.
    // It still emits activated() for other listeners.
    if (action) in_place::on(this, &SettingsDisclosureRow::activated, std::move(action));
    setObjectName(QStringLiteral("settings-disclosure-row"));
    // A button over the whole row: its title and value, what it is about.
    kit::exposeAsControl(this, QAccessible::Button, [this] { activate(); });
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(iconLabel(icon, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* t = new QLabel(title, this);
    t->setWordWrap(true);
    line->addWidget(t, 1);
    value_ = settingsCaption(value, this);
    value_->setWordWrap(false);
    value_->setObjectName(QStringLiteral("settings-disclosure-value"));
    // Hiding the empty label also removes its spacing from the line. This has to come before
    // name(), because a new child widget counts as hidden until it is told to show.
    value_->setVisible(!value.isEmpty());
    line->addWidget(value_);
    name();
    texts->addLayout(line);
    if (!subtitle.isEmpty()) texts->addWidget(settingsCaption(subtitle, this));
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(QStringLiteral("\u203a"), this);
    setSecondary(chevron);
    scaleFont(chevron, 1.2, QFont::DemiBold);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

// Updates text, visibility and spoken name together. name() goes last because it reads the first
// two.
void SettingsDisclosureRow::setValue(const QString& value) {
    value_->setText(value);
    value_->setVisible(!value.isEmpty());
    name();
}

// Changes only what assistive technology hears. The visible title label keeps the text given to
// the constructor.
void SettingsDisclosureRow::setSpokenTitle(const QString& title) {
    spokenTitle_ = title;
    name();
}

void SettingsDisclosureRow::name() {
    // isHidden() tells whether this label itself was hidden, whatever its parents do. That makes
    // the name right even while the row is being built and nothing is on screen yet.
    const QString v = value_->isHidden() ? QString() : value_->text();
    // With the title "Theme" and the value "Dark" the row is read as "Theme, Dark". Both arguments
    // go into one arg() call, which fills the places in a single pass, so a title that itself
    // contains "%2" is left intact.
    setAccessibleName(v.isEmpty() ? spokenTitle_ : kitText("%1, %2").arg(spokenTitle_, v));
}

QString SettingsDisclosureRow::value() const { return value_->isVisible() ? value_->text() : QString(); }

// The single way to trigger the row: mouse, keyboard and the accessible press action all end here.
void SettingsDisclosureRow::activate() { emit activated(); }

void SettingsDisclosureRow::mouseReleaseEvent(QMouseEvent* event) {
    // The whole rectangle is the hit area, gaps included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
    QFrame::mouseReleaseEvent(event);
}

// Keys not handled here go to the base class, which leaves them unaccepted so that a parent can
// use them, for example to scroll or move on.
void SettingsDisclosureRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The index is shown as given, so the caller decides whether counting starts at 0 or 1.
SettingsOrderedWindowRow::SettingsOrderedWindowRow(int index, const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* badge = new QLabel(QString::number(index), this);
    badge->setObjectName(QStringLiteral("settings-window-index"));
    badge->setFixedSize(20, 20);
    badge->setAlignment(Qt::AlignCenter);
    const QColor accent = kit::color(KitColor::accent, palette());
    const QColor on = kit::color(KitColor::onAccent, palette());
    // A radius of 10 on a badge fixed at 20 by 20 makes it a circle. The two colours are resolved
    // before the style sheet is set, since its text takes them as finished values.
    badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;font-weight:600;}")
                             .arg(kit::styleSheetColor(accent), kit::styleSheetColor(on)));
    row->addWidget(badge);
    auto* t = settingsCaption(title, this);
    row->addWidget(t, 1);
}

SettingsAppliesAfterRefreshLabel::SettingsAppliesAfterRefreshLabel(QWidget* parent)
    : QLabel(kitText("Applies after refresh"), parent) {
    setObjectName(QStringLiteral("settings-applies-after-refresh"));
    scaleFont(this, 0.8);
    setSecondary(this);
}

// The switch has no text of its own because the title is a separate label that can wrap. The title
// is therefore also set as the switch's accessible name.
SettingsToggleControl::SettingsToggleControl(const QString& title, const QString& explanation,
                                             bool appliesAfterRefresh, bool isOn, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* t = new QLabel(title, this);
    t->setWordWrap(true);
    row->addWidget(t, 1);
    toggle_ = new SwitchBox(this);
    toggle_->setObjectName(QStringLiteral("settings-switch"));
    toggle_->setAccessibleName(title);
    // Set before the signal is connected below, so creating the control does not announce its
    // starting state as a change.
    toggle_->setChecked(isOn);
    row->addWidget(toggle_, 0, Qt::AlignTop);
    column->addLayout(row);
    // Created even when there is no explanation, only hidden, so that setExplanation() can show
    // one later without touching the layout.
    explanation_ = settingsCaption(explanation, this);
    explanation_->setObjectName(QStringLiteral("settings-toggle-explanation"));
    explanation_->setVisible(!explanation.isEmpty());
    column->addWidget(explanation_);
    if (appliesAfterRefresh) column->addWidget(new SettingsAppliesAfterRefreshLabel(this));
    in_place::setOwnWiring(toggle_);
    connect(toggle_, &QCheckBox::toggled, this, &SettingsToggleControl::toggled);
}

bool SettingsToggleControl::isOn() const { return toggle_->isChecked(); }

void SettingsToggleControl::setExplanation(const QString& explanation) {
    explanation_->setText(explanation);
    explanation_->setVisible(!explanation.isEmpty());
}

// The control's toggled signal is forwarded from the check box, so blocking the check box is what
// keeps the owner's own update from coming back as a user change.
void SettingsToggleControl::setOn(bool on) {
    const QSignalBlocker block(toggle_);
    toggle_->setChecked(on);
}

// The number of options picks the form once, here. Only one of group_ and selector_ is created,
// and refresh() tests each pointer to know which form it has to update.
SettingsChoiceControl::SettingsChoiceControl(const QString& title, const QVariant& selection,
                                             std::vector<SettingsOption> options, const QString& explanation,
                                             QWidget* parent)
    : QWidget(parent), title_(title), options_(std::move(options)), selection_(selection) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The count comes from the member, since the options parameter was already moved from in the
    // initializer list.
    const auto kind = SettingsControlKinds::forChoice(static_cast<int>(options_.size()));
    auto* heading = new QLabel(title, this);
    heading->setAccessibleName(title);
    if (kind == SettingsControlKind::segmented) {
        // The segments are read within a group of the choice's name.
        kit::setAccessibleFace(this, {.role = QAccessible::Grouping});
        setAccessibleName(title);
        auto* row = new QHBoxLayout;
        row->addWidget(heading, 1);
        group_ = new QButtonGroup(this);
        group_->setExclusive(false);  // nothing chosen when no option matches
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
            auto* b = new QToolButton(this);
            b->setText(options_[static_cast<std::size_t>(i)].title);
            b->setCheckable(true);
            b->setObjectName(QStringLiteral("settings-segment"));
            SliderWheelGuard::install(b);  // a wheel over the page scrolls it
            // The button's id is its index in options_. Both the click handler and refresh() rely
            // on that to get from one to the other.
            group_->addButton(b, i);
            segments->addWidget(b);
        }
        row->addLayout(segments);
        column->addLayout(row);
        // idClicked comes from a click and not from setChecked(), so refresh() can set the buttons
        // without starting another choice. As the group is not exclusive, clicking the chosen
        // segment first unchecks it, and the refresh() inside choose() checks it again.
        connect(group_, &QButtonGroup::idClicked, this,
                [this](int id) { choose(options_[static_cast<std::size_t>(id)].value); });
        kit::makeSegmented(group_);
    } else {
        scaleFont(heading, 0.88, QFont::DemiBold);
        setSecondary(heading);
        column->addWidget(heading);
        selector_ = new QToolButton(this);
        selector_->setObjectName(QStringLiteral("settings-selection-button"));
        SliderWheelGuard::install(selector_);
        // A choice box: read as its title and the current choice.
        kit::setAccessibleFace(selector_, kit::choiceBoxFace([this] { selector_->click(); },
                                                             [this] { return selectedTitle(); },
                                                             [this] {
                                                                 // Built on each request from the members, so the
                                                                 // list follows later changes to the titles and the
                                                                 // selection without being registered again.
                                                                 std::vector<kit::AccessibleChoice> all;
                                                                 for (const auto& o : options_)
                                                                     all.push_back({o.title, o.value == selection_});
                                                                 return all;
                                                             },
                                                             [this](int i) {
                                                                 // The index is supplied from outside this class, so
                                                                 // one out of range is ignored rather than used on
                                                                 // the vector.
                                                                 if (i >= 0 && i < int(options_.size()))
                                                                     choose(options_[std::size_t(i)].value);
                                                             }));
        selector_->setAccessibleName(title);
        selector_->setAccessibleDescription(kitText("Opens a list of choices"));
        selector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        selector_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        selector_->setStyleSheet(QStringLiteral(
            "QToolButton{text-align:left;padding:9px 12px;border-radius:10px;border:1px solid rgba(128,128,128,0.35);"
            "background:rgba(128,128,128,0.08);}"));
        column->addWidget(selector_);
        in_place::setOwnWiring(selector_);
        connect(selector_, &QToolButton::clicked, this, &SettingsChoiceControl::openSheet);
    }
    if (!explanation.isEmpty()) column->addWidget(settingsCaption(explanation, this));
    refresh();
}

// Returns false, with nothing changed, when the options differ in number, value or order. The form
// and the segments were built for the present list and are not rebuilt here. The draft must be of
// this same class, as the cast is unchecked.
bool SettingsChoiceControl::takeFigures(QWidget& draft) {
    auto& d = static_cast<SettingsChoiceControl&>(draft);
    if (d.options_.size() != options_.size()) return false;
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (d.options_[i].value != options_[i].value) return false;
    // A single | makes both take() calls run. With || a changed title would skip taking the
    // selection.
    const bool changed = in_place::take(title_, d.title_) | in_place::take(selection_, d.selection_);
    for (std::size_t i = 0; i < options_.size(); ++i) options_[i].title = d.options_[i].title;
    if (changed) refresh();
    return true;
}

// The first match wins, so the order matters if two options share a value. When none matches, or
// the list is empty, the prompt "Select" stands in for a title.
QString SettingsChoiceControl::selectedTitle(const std::vector<SettingsOption>& options, const QVariant& selection) {
    for (const auto& o : options)
        if (o.value == selection) return o.title;
    return kitText("Select");
}

QString SettingsChoiceControl::selectedTitle() const { return selectedTitle(options_, selection_); }

// Stores and shows a value without emitting selectionChanged. A value matching no option is
// accepted: the segments are then all unchecked, or the button reads "Select".
void SettingsChoiceControl::setSelection(const QVariant& value) {
    selection_ = value;
    refresh();
}

// Common end of a segment click, a pick in the sheet and a choice made through assistive
// technology. The state is updated before the signal, so a slot that reads the control already
// finds the new selection. Choosing the current option again emits too.
void SettingsChoiceControl::choose(const QVariant& value) {
    selection_ = value;
    refresh();
    emit selectionChanged(value);
}

// Derives the display from options_ and selection_ and emits no selectionChanged itself, so it may
// be called after any change to them.
void SettingsChoiceControl::refresh() {
    if (group_) {
        // Each button is set by comparison, including back to unchecked. In an exclusive group the
        // last checked button could not be cleared this way.
        for (int i = 0; i < static_cast<int>(options_.size()); ++i)
            group_->button(i)->setChecked(options_[static_cast<std::size_t>(i)].value == selection_);
        kit::followChoice(group_);
    }
    if (selector_) {
        selector_->setText(selectedTitle() + QStringLiteral("    \u2195"));
        selector_->setAccessibleName(title_);
        // Comes after the text and name are set, so that what is announced is the new state.
        kit::announceChange(selector_);
    }
}

// open() returns at once instead of waiting for an answer, so results arrive through the two
// connections. sheet_ marks a sheet as open, and a second click meanwhile does nothing.
void SettingsChoiceControl::openSheet() {
    if (sheet_) return;
    auto* sheet = new SettingsSelectionSheet(title_, selection_, options_, this);
    sheet_ = sheet;
    connect(sheet, &SettingsSelectionSheet::chosen, this, [this](const QVariant& v) { choose(v); });
    // Runs for a choice and for a dismissal alike, clearing sheet_ so the list can be opened
    // again. The sheet is still emitting its signal at this point, hence deleteLater() rather than
    // delete.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet_ = nullptr;
        sheet->deleteLater();
    });
    kit::returnFocusOnClose(sheet, this);
    sheet->open();
    sheet->list()->setFocus(Qt::OtherFocusReason);
}

// Reads the options once to fill the list and keeps no reference to them. Each item carries its
// option's value in UserRole, which lets choose() work from the item alone.
SettingsSelectionSheet::SettingsSelectionSheet(const QString& title, const QVariant& selection,
                                               const std::vector<SettingsOption>& options, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("settings-selection-sheet"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(320, 320);
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    done_ = new QPushButton(kitText("Done"), this);
    done_->setAccessibleName(kitText("Done"));
    // Return chooses in the list; Done closes without choosing.
    done_->setAutoDefault(false);
    header->addWidget(done_);
    header->addStretch(1);
    auto* heading = new QLabel(title, this);
    scaleFont(heading, 1.0, QFont::DemiBold);
    header->addWidget(heading);
    header->addStretch(1);
    column->addLayout(header);
    list_ = new QListWidget(this);
    list_->setAccessibleName(title);
    for (const auto& o : options) {
        // Passing list_ as the parent appends the item to the list, which also owns it from then
        // on.
        auto* item = new QListWidgetItem(o.title, list_);
        item->setData(Qt::UserRole, o.value);
        // The tick is drawn; a screen reader hears the item as selected.
        item->setData(Qt::AccessibleTextRole, o.title);
        if (o.value == selection) {
            item->setText(o.title + QStringLiteral("  \u2713"));
            // The current item is where the arrow keys start and what Return picks, so the sheet
            // opens on the present choice.
            list_->setCurrentItem(item);
            list_->scrollToItem(item);
        }
    }
    column->addWidget(list_);
    list_->installEventFilter(this);
    setFocusProxy(list_);
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemClicked, this, &SettingsSelectionSheet::choose);
}

// A null item, as an empty list gives for its current one, is ignored. Once accept() has set the
// result, a further click or key press is dropped too, so a double click announces one choice. The
// value is emitted before closing, so the receiver handles it before finished() arrives.
void SettingsSelectionSheet::choose(QListWidgetItem* item) {
    if (!item || result() == QDialog::Accepted) return;
    emit chosen(item->data(Qt::UserRole));
    accept();
}

bool SettingsSelectionSheet::eventFilter(QObject* watched, QEvent* event) {
    // Arrows move through the list; Return, Enter and Space choose the item there.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, which is masked out so that it counts as
        // a plain key. Combinations such as Shift+Return still pass through.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            choose(list_->currentItem());
            // Stops the key here. Otherwise the list would handle it as well, or it could travel
            // on to the dialog, which has its own use for Return.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QSlider counts in whole numbers, so it holds step positions while value_ holds the real figure.
// With minimum 0.5, maximum 2.0 and step 0.25 the positions run from 0 to 6, and position 3 means
// 0.5 + 3 * 0.25 = 1.25. A step of zero or less becomes 1, as it is a divisor. The format function
// must be callable, since the range captions and refresh() use it at once.
SettingsSliderControl::SettingsSliderControl(const QString& title, double value, double minimum, double maximum,
                                             double step, double defaultValue, const QString& explanation,
                                             bool appliesAfterRefresh, std::function<QString(double)> format,
                                             QWidget* parent)
    : QWidget(parent), value_(value), minimum_(minimum), maximum_(maximum), step_(step > 0 ? step : 1),
      default_(defaultValue), format_(std::move(format)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(title, this), 1);
    valueLabel_ = settingsCaption(QString(), this);
    valueLabel_->setWordWrap(false);
    valueLabel_->setObjectName(QStringLiteral("settings-slider-value-") + title);
    header->addWidget(valueLabel_);
    column->addLayout(header);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(title);
    SliderWheelGuard::install(slider_);  // settings pages scroll over it
    slider_->setRange(0, static_cast<int>(std::lround((maximum_ - minimum_) / step_)));
    column->addWidget(slider_);
    auto* range = new QHBoxLayout;
    range->addWidget(settingsCaption(format_(minimum_), this, true));
    range->addStretch(1);
    range->addWidget(settingsCaption(format_(maximum_), this, true));
    column->addLayout(range);
    reset_ = new QPushButton(kitText("Reset to default"), this);
    reset_->setFlat(true);
    reset_->setAccessibleName(QCoreApplication::translate("SettingsKit", "Reset to default: %1").arg(title));
    column->addWidget(reset_, 0, Qt::AlignLeft);
    if (!explanation.isEmpty()) column->addWidget(settingsCaption(explanation, this, true));
    if (appliesAfterRefresh) column->addWidget(new SettingsAppliesAfterRefreshLabel(this));
    in_place::setOwnWiring(slider_);
    in_place::setOwnWiring(reset_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // The last position can overshoot when the range is not a whole number of steps. From 0 to
        // 1 in steps of 0.6 there are lround(1.67) = 2 positions above zero, and 2 * 0.6 = 1.2 is
        // cut back to 1.
        const double v = std::min(maximum_, minimum_ + position * step_);
        if (v == value_) return;
        value_ = v;
        refresh();
        emit valueChanged(v);
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        // Assigned directly instead of through the slider, because a default between two steps
        // would be rounded to a position and lose its exact value.
        value_ = default_;
        refresh();
        emit valueChanged(default_);
    });
    refresh();
}

// Takes over the draft's limits, step, default and format, and its value when the user is not
// dragging. The draft must be a SettingsSliderControl, as the cast is unchecked.
bool SettingsSliderControl::takeFigures(QWidget& draft) {
    auto& d = static_cast<SettingsSliderControl&>(draft);
    // Joined with | so that every take() runs. With || the first one to report a change would
    // leave the others untaken.
    bool changed = in_place::take(minimum_, d.minimum_) | in_place::take(maximum_, d.maximum_) |
                   in_place::take(step_, d.step_) | in_place::take(default_, d.default_);
    // Copied without a check, since two std::function objects cannot be compared for equality.
    format_ = d.format_;
    // While the handle is held down the user's value wins, so the knob does not jump away under
    // the pointer. take() stands to the left of || so that an earlier change cannot skip it.
    if (!slider_->isSliderDown()) changed = in_place::take(value_, d.value_) || changed;
    if (changed) {
        {
            // A shorter range makes QSlider pull its position in and emit valueChanged. Unblocked,
            // that would overwrite value_ and be announced as if the user had moved the slider.
            const QSignalBlocker block(slider_);
            slider_->setRange(0, static_cast<int>(std::lround((maximum_ - minimum_) / step_)));
        }
        refresh();
    }
    return true;
}

void SettingsSliderControl::setValue(double value) {
    value_ = value;
    refresh();
}

void SettingsSliderControl::refresh() {
    {
        // Keeps a value between two steps exact. With minimum 0.5 and step 0.25, a value of 1.3
        // puts the knob at lround(3.2) = 3. If the slider could report that move, value_ would
        // turn into 1.25.
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(std::lround((value_ - minimum_) / step_)));
    }
    valueLabel_->setText(format_(value_));
    // The slider's own number is only a step position, so the formatted value is added for
    // assistive technology.
    slider_->setAccessibleDescription(format_(value_));
    // The button is usable only while it would change something. The comparison is exact, which
    // works because a reset copies default_ itself.
    reset_->setEnabled(value_ != default_);
}

// The minimum must not exceed the maximum, because stepBy() passes both to std::clamp, which
// requires that order. The label function must be callable, since refresh() uses it during
// construction.
SettingsStepper::SettingsStepper(int value, int minimum, int maximum, int step, std::function<QString(int)> label,
                                 const QString& subject, QWidget* parent)
    : QWidget(parent), value_(value), minimum_(minimum), maximum_(maximum), step_(step), text_(std::move(label)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_ = new QLabel(this);
    row->addWidget(label_);
    down_ = new QToolButton(this);
    down_->setText(QStringLiteral("\u2212"));
    down_->setObjectName(QStringLiteral("settings-stepper-down"));
    up_ = new QToolButton(this);
    up_->setText(QStringLiteral("+"));
    up_->setObjectName(QStringLiteral("settings-stepper-up"));
    down_->setAccessibleName(subject.isEmpty() ? kitText("Decrease")
                                               : QCoreApplication::translate("SettingsKit", "Decrease %1").arg(subject));
    up_->setAccessibleName(subject.isEmpty() ? kitText("Increase")
                                             : QCoreApplication::translate("SettingsKit", "Increase %1").arg(subject));
    // One Tab stop, the stepper itself: a click on a button leaves the focus
    // (and the ring) on it, and the keys step it.
    setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* b : {down_, up_}) b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(down_);
    row->addWidget(up_);
    row->addStretch(1);
    in_place::setOwnWiring(down_);
    in_place::setOwnWiring(up_);
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    refresh();
}

// The text function cannot be compared with the old one, so its result is compared with the label
// instead. That catches a new wording even when all four numbers are the same.
bool SettingsStepper::takeFigures(QWidget& draft) {
    auto& d = static_cast<SettingsStepper&>(draft);
    text_ = d.text_;
    const bool changed = in_place::take(value_, d.value_) | in_place::take(minimum_, d.minimum_) |
                         in_place::take(maximum_, d.maximum_) | in_place::take(step_, d.step_);
    if (changed || label_->text() != text_(value_)) refresh();
    return true;
}

void SettingsStepper::setValue(int value) {
    value_ = value;
    refresh();
}

// Stops at the limits instead of refusing the step: from 9 with step 5 and maximum 12, one step up
// gives 14, cut to 12. When the value does not move, as at a limit, nothing is redrawn or
// announced.
void SettingsStepper::stepBy(int steps) {
    const int next = std::clamp(value_ + steps * step_, minimum_, maximum_);
    if (next == value_) return;
    value_ = next;
    refresh();
    emit valueChanged(next);
}

// The accessible face is set anew each time because its limits and step are copies, which would go
// stale after takeFigures(). Only the current value is read live. The announcement comes last,
// when name and buttons already match the new value.
void SettingsStepper::refresh() {
    // A spin box to assistive technology: its text as its name, the number
    // as its value, which it announces when it changes.
    kit::setAccessibleFace(this, {.role = QAccessible::SpinBox,
                                  .range = kit::AccessibleRange{.current = [this] { return value_; },
                                                                .minimum = minimum_,
                                                                .maximum = maximum_,
                                                                .step = step_,
                                                                .set = [this](int v) {
                                                                    // A requested number is turned into whole steps,
                                                                    // rounding toward zero: from 10 with step 5, asking
                                                                    // for 18 gives 8 / 5 = 1 step and ends at 15. The
                                                                    // max() keeps a step of 0 from dividing by zero.
                                                                    stepBy((v - value_) / std::max(1, step_));
                                                                }}});
    const QString text = text_(value_);
    label_->setText(text);
    label_->setAccessibleName(text);
    setAccessibleName(text);
    down_->setEnabled(value_ > minimum_);
    up_->setEnabled(value_ < maximum_);
    kit::announceChange(this);
}

// Translates keys into a number of steps and leaves the limits to stepBy(). A recognised key is
// used up even at a limit, while others go to the base class. The keypad flag is masked so that
// number pad arrows work too.
void SettingsStepper::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int range = (maximum_ - minimum_) / std::max(1, step_);
        int steps = 0;
        switch (event->key()) {
        case Qt::Key_Up: steps = 1; break;
        case Qt::Key_Down: steps = -1; break;
        case Qt::Key_PageUp: steps = 10; break;
        case Qt::Key_PageDown: steps = -10; break;
        // The extra step covers a range that does not divide evenly. From 0 to 10 in steps of 4
        // the range counts 2 steps. Going down from 10, two steps would stop at 2, while three
        // reach -2, which is clamped to 0. End mirrors this upward.
        case Qt::Key_Home: steps = -range - 1; break;
        case Qt::Key_End: steps = range + 1; break;
        default: break;
        }
        if (steps != 0) {
            stepBy(steps);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace corvane

#include "moc_SettingsKit.cpp"
