/*
 * Shows recorded usage as a page of cards, one per visible series, with its figures, a chart or a
 * table, and a forecast where there is one. The model holds the loaded state, range, mode and
 * table limits; the widgets are drawn from it. reload() reads off the GUI thread under a ticket,
 * and a result the model accepts leads to render(). Clicks, the ticker and the notifications
 * change the model or start a read, and they too end in render(), which builds the whole content
 * anew and hands it to in_place::show() to lay over what is on screen.
 */
#include "app/screens/history/HistoryScreen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "shared/privacy/ConnectionAudit.h"  // before the screen services, which name it
#include "app/screens/ScreenServices.h"
#include "shared/history/UsageHistoryDescription.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/CardChrome.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/ChartAccessibility.h"
#include "shared/kitwidgets/InPlaceChart.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/SegmentedChoice.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/RecordingStopped.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace V = HistoryView;

namespace {

// The clock used when the constructor is given none. Date counts whole milliseconds, so the finer
// system time is cut down to that.
Date systemNow() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

qint64 msecs(Date d) { return d.time_since_epoch().count(); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Plain text keeps a name that contains markup from being interpreted as rich text. The scale
// multiplies the default font's size, so labels follow the user's font setting.
QLabel* label(const QString& text, QWidget* parent, double scale = 1, int weight = QFont::Normal,
              bool secondary = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    if (scale != 1) f.setPointSizeF(f.pointSizeF() * scale);
    f.setWeight(static_cast<QFont::Weight>(weight));
    l->setFont(f);
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, kit::color(KitColor::secondary, l->palette()));
        l->setPalette(p);
    }
    return l;
}

// The ids are enum values cast to int; the button whose id equals `checked` starts checked. The
// group is a child of the box and goes with it, and callers reach the box again as a button's
// parent.
QButtonGroup* segmented(QWidget* parent, QBoxLayout* row, const QString& accessibleName,
                        const std::vector<std::pair<QString, int>>& segments, int checked) {
    auto* box = new QWidget(parent);
    box->setAccessibleName(accessibleName);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [text, id] : segments) {
        auto* button = new QToolButton(box);
        button->setText(text);
        button->setCheckable(true);
        button->setChecked(id == checked);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(48);
        group->addButton(button, id);
        layout->addWidget(button);
    }
    row->addWidget(box, 0, Qt::AlignLeft | Qt::AlignVCenter);
    kit::makeSegmented(group);
    return group;
}

// Shows its row while the row's natural width fits, otherwise its column.
class RowOrColumn : public QWidget, public in_place::Figures {
public:
    // Both arrangements exist from the start with the same figures; the row shows until a resize
    // finds it too wide.
    RowOrColumn(QWidget* row, QWidget* column, QWidget* parent) : QWidget(parent), row_(row), column_(column) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(row);
        layout->addWidget(column);
        column->hide();
        // Which of the two shows is the width's business, not the draft's.
        in_place::setOwnState(row);
        in_place::setOwnState(column);
    }
    bool takeFigures(QWidget&) override { return true; }
    // It holds on to its row and column.
    Children childPolicy() const override { return Children::sameShape; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Measured from the row's hint even while the column shows, so the switch happens at the
        // same width in both directions. A row that wants 420 pixels stacks at 419 and returns at
        // 420.
        const bool stack = row_->sizeHint().width() > width();
        // isHidden() reports the widget's own flag, where isVisible() would also be false while a
        // parent is hidden. Returning here avoids a new layout pass when nothing changes.
        if (stack == !column_->isHidden()) return;
        row_->setVisible(!stack);
        column_->setVisible(stack);
    }

private:
    QWidget* row_;
    QWidget* column_;
};

}  // namespace

// The model takes its first time from clock_, so clock_ must be declared before model_ in the
// class: members are initialised in declaration order. An empty state provider is allowed;
// reload() then does nothing.
HistoryScreen::HistoryScreen(V::StateProvider stateProvider, QWidget* parent, Clock clock)
    : QWidget(parent),
      stateProvider_(std::move(stateProvider)),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      model_(clock_()) {
    setObjectName("historyScreen");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(page);

    auto* header = new QWidget(page);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(4);
    headerColumn->addWidget(label(tr("History"), header, 1.9, QFont::DemiBold));
    subtitle_ = label(QString(), header, 0.9, QFont::Normal, true);
    subtitle_->setObjectName("historySubtitle");
    headerColumn->addWidget(subtitle_);
    recordingStopped_ = label(QString(), header, 0.9, QFont::Normal, true);
    recordingStopped_->setObjectName("historyRecordingStopped");
    {
        QPalette p = recordingStopped_->palette();
        p.setColor(QPalette::WindowText, kit::color(KitColor::warning, recordingStopped_->palette()));
        recordingStopped_->setPalette(p);
    }
    recordingStopped_->hide();
    headerColumn->addWidget(recordingStopped_);
    column->addWidget(header);

    // A row of the two pickers while it fits the page, else the pickers one above the other
    // (large fonts or a narrow window); see arrangeControls().
    controls_ = new QBoxLayout(QBoxLayout::LeftToRight);
    controls_->setSpacing(12);
    std::vector<std::pair<QString, int>> rangeSegments;
    for (auto r : V::allRanges()) rangeSegments.push_back({V::segmentLabel(r), static_cast<int>(r)});
    ranges_ = segmented(page, controls_, tr("History range"), rangeSegments, static_cast<int>(model_.range()));
    modes_ = segmented(page, controls_, tr("History presentation"),
                       {{V::segmentLabel(V::DisplayMode::chart), static_cast<int>(V::DisplayMode::chart)},
                        {V::segmentLabel(V::DisplayMode::table), static_cast<int>(V::DisplayMode::table)}},
                       static_cast<int>(model_.mode()));
    controls_->addStretch(1);
    column->addLayout(controls_);
    scroll_ = scroll;
    // Installed once scroll_, controls_ and both pickers exist, since arrangeControls() uses them
    // all on the first resize. The viewport is watched rather than the screen because a vertical
    // scroll bar can narrow it while the screen keeps its size.
    scroll->viewport()->installEventFilter(this);

    // The refresh action reads the document again (Ctrl+R stays the program's provider refresh,
    // whose end reloads this screen through the change notice).
    auto* reloadAction = new QAction(tr("Reload History"), this);
    reloadAction->setObjectName("historyReload");
    reloadAction->setShortcuts({QKeySequence(Qt::Key_F5)});
    // Whenever the History section is the one shown, wherever the focus is (a hidden screen's
    // shortcut never fires).
    reloadAction->setShortcutContext(Qt::WindowShortcut);
    connect(reloadAction, &QAction::triggered, this, [this] { reload(); });
    addAction(reloadAction);
    // idClicked follows a click, not setChecked(), so setRange() and setMode() can check a button
    // without being called again from here.
    connect(ranges_, &QButtonGroup::idClicked, this,
            [this](int id) { setRange(static_cast<V::HistoryRange>(id)); });
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { setMode(static_cast<V::DisplayMode>(id)); });

    content_ = new QVBoxLayout();
    content_->setSpacing(16);
    column->addLayout(content_);
    column->addStretch(1);

    // A data age moves on between loads; the range's end with it.
    ticker_ = new QTimer(this);
    ticker_->setObjectName("historyTicker");
    ticker_->setInterval(30000);
    // A tick moves the model's time and redraws the state already loaded; it starts no read.
    connect(ticker_, &QTimer::timeout, this, [this] {
        model_.tick(clock_());
        render();
    });
    ticker_->start();

    // Delivered on the main thread, because the handlers touch the model and the widgets. A change
    // of the history reads it again, while a change of the lock's failure below only redraws.
    changes_ = platform::NotificationCenter::defaultCenter().observe(
        UsageHistoryRepository::didChange, platform::DeliveryThread::Main,
        [this](const platform::Notification&) { reloadNewGeneration(); });
    lockChanges_ = platform::NotificationCenter::defaultCenter().observe(
        app_group_state_lock::failureChangedNotification, platform::DeliveryThread::Main,
        [this](const platform::Notification&) { render(); });

    // Draws at once what the model can show without data, as the read started next finishes later.
    render();
    reload();
}

HistoryScreen::~HistoryScreen() {
    *alive_ = false;
    // The handlers capture this screen, so the observers are dropped before its members go.
    changes_.reset();
    lockChanges_.reset();
}

// The generation moves on first, so that the ticket reload() takes already belongs to the new one.
void HistoryScreen::reloadNewGeneration() {
    model_.bumpGeneration();
    reload();
}

void HistoryScreen::reload() {
    if (!stateProvider_) return;
    // The ticket ties the result to this request. Several reads can be under way at once, and
    // apply() decides by the ticket whether a result is still wanted.
    const auto ticket = model_.beginLoad(clock_());
    QPointer<HistoryScreen> self(this);
    // The worker gets its own copies of the provider and the ticket and touches no member of the
    // screen.
    auto provider = stateProvider_;
    runOffGuiThread(
        "history read", this, [provider, ticket] { return provider(ticket.requestTime); },
        [self, ticket](auto state) {
            // A refused result leaves the screen as it is and emits nothing. The signal comes
            // after render(), so a listener finds the new state drawn.
            if (self->model_.apply(ticket, std::move(state))) {
                self->render();
                emit self->stateApplied();
            }
        });
}

// Serves clicks and calls from code alike: after a click the button is already checked, after a
// call it is checked here. The new range is applied to the loaded state, without another read.
void HistoryScreen::setRange(V::HistoryRange range) {
    if (range == model_.range()) return;
    model_.setRange(range);
    if (auto* b = ranges_->button(static_cast<int>(range))) b->setChecked(true);
    kit::followChoice(ranges_);
    render();
}

// Chart and table are drawn from the same state, so a change of mode needs a redraw but no read.
// Choosing the current mode again does nothing.
void HistoryScreen::setMode(V::DisplayMode mode) {
    if (mode == model_.mode()) return;
    model_.setMode(mode);
    if (auto* b = modes_->button(static_cast<int>(mode))) b->setChecked(true);
    kit::followChoice(modes_);
    render();
}

bool HistoryScreen::controlsStacked() const { return controls_->direction() == QBoxLayout::TopToBottom; }

void HistoryScreen::arrangeControls() {
    // segmented() returns the group and not its box, so the box is found as the parent of the
    // first button. Both groups must therefore have at least one button.
    const auto boxes = std::array{ranges_->buttons().front()->parentWidget(), modes_->buttons().front()->parentWidget()};
    const QMargins margins = scroll_->widget()->layout()->contentsMargins();
    const int available = scroll_->viewport()->width() - margins.left() - margins.right();
    // The 12 is the spacing of the side-by-side layout and is used even while the pickers are
    // stacked with 8, so the threshold stays the same both ways. With a viewport of 500 and
    // margins of 16 there are 468 pixels; pickers of 260 and 200 need 472 and are stacked.
    const int row = boxes[0]->sizeHint().width() + 12 + boxes[1]->sizeHint().width();
    const bool stack = row > available;
    if (stack == controlsStacked()) return;
    controls_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    controls_->setSpacing(stack ? 8 : 12);
}

bool HistoryScreen::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed: the base class's answer is returned, so the viewport still
    // handles it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) arrangeControls();
    return QWidget::eventFilter(watched, event);
}

void HistoryScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The pickers' new text sizes are known once the font has reached them.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QTimer::singleShot(0, this, [this] { arrangeControls(); });
    // Coming back to the window reads again, but only once a state has been applied. Until then
    // the constructor's read is still on its way and a second one would be started beside it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && model_.state()) reloadNewGeneration();
}

void HistoryScreen::render() {
    subtitle_->setText(qs(model_.subtitle()));
    const auto stopped = recording_stopped::text();
    // Without a reason the label holds the bare sign, which is not seen because the next line
    // hides it.
    recordingStopped_->setText(QString::fromUtf8("\u26a0 ") + stopped.value_or(QString()));
    recordingStopped_->setVisible(stopped.has_value());
    // Drawn afresh and laid over what is shown: a scrolled table, its selection
    // and the focus stay where they are while a tick or a load changes figures.
    auto* draft = new QWidget;
    draft->setObjectName(QStringLiteral("historyContent"));
    auto* content = new QVBoxLayout(draft);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(16);
    // Dereferenced below for the unavailable and series cases, so the model must have a displayed
    // state whenever content() returns one of these.
    const auto displayed = model_.displayed();
    auto card = [this] {
        auto* chrome = new CardChrome(nullptr);
        return chrome;
    };
    switch (model_.content()) {
        case V::Content::progress: {
            auto* progress = new QProgressBar();
            // Equal minimum and maximum make the bar a busy indicator with no percentage.
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setContentsMargins(0, 24, 0, 24);
            content->addWidget(progress);
            break;
        }
        case V::Content::unavailable: {
            auto* c = card();
            auto* title = label(QString::fromUtf8("\u26a0 ") + V::unavailableTitle(), c, 1.1, QFont::DemiBold);
            QPalette p = title->palette();
            p.setColor(QPalette::WindowText, kit::color(KitColor::warning, title->palette()));
            title->setPalette(p);
            c->contentLayout()->addWidget(title);
            c->contentLayout()->addWidget(label(qs(V::unavailableExplanation(displayed->kind())), c, 1, QFont::Normal,
                                                true));
            content->addWidget(c);
            break;
        }
        case V::Content::noUsage: {
            auto* c = card();
            c->contentLayout()->addWidget(label(V::noUsageTitle(), c, 1.1, QFont::DemiBold));
            c->contentLayout()->addWidget(label(V::noUsageText(), c, 1, QFont::Normal, true));
            content->addWidget(c);
            break;
        }
        case V::Content::emptySpan: {
            auto* c = card();
            c->contentLayout()->addWidget(label(V::emptySpanText(model_.range()), c, 1, QFont::Normal, true));
            content->addWidget(c);
            break;
        }
        case V::Content::series:
            for (const auto& series : model_.visible()) content->addWidget(seriesCard(series, displayed->summary()));
            break;
    }
    // The draft has no parent until here; content_ exists since the constructor, and the drawn
    // content takes its first place.
    in_place::show(shown_, content_, 0, draft);
}

QWidget* HistoryScreen::seriesCard(const UsageHistorySeries& series, const UsageHistorySummary& summary) {
    auto* c = new CardChrome(nullptr);
    c->setObjectName(qs("series:" + series.seriesID));
    auto* column = c->contentLayout();
    column->setSpacing(12);
    auto* title = new QWidget(c);
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    titleColumn->addWidget(label(qs(series.displayName), title, 1.1, QFont::DemiBold));
    if (series.origin == UsageHistorySampleOrigin::importedLocalHistory)
        titleColumn->addWidget(label(tr("Imported from local history"), title, 0.85, QFont::Normal, true));
    column->addWidget(title);
    column->addWidget(label(tr("Statistics for the selected range"), c, 0.85, QFont::Normal, true));

    // One cell per figure in a row, or one line per figure when the row does not fit.
    const auto figures = V::statistics(series);
    auto* row = new QWidget();
    row->setObjectName("historyStatsRow");
    auto* statsRow = new QHBoxLayout(row);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(16);
    auto* lines = new QWidget();
    lines->setObjectName("historyStatsColumn");
    auto* statsColumn = new QVBoxLayout(lines);
    statsColumn->setContentsMargins(0, 0, 0, 0);
    statsColumn->setSpacing(8);
    // The figures are put into both arrangements in one pass, so the row and the lines cannot
    // differ whichever RowOrColumn shows.
    for (const auto& s : figures) {
        auto* cell = new QVBoxLayout();
        cell->setSpacing(2);
        cell->addWidget(label(s.label, row, 0.85, QFont::Normal, true));
        cell->addWidget(label(qs(s.value), row, 1, QFont::Medium));
        statsRow->addLayout(cell);
        auto* line = new QHBoxLayout();
        line->setSpacing(8);
        // The label's font is smaller than the value's, so the two are aligned on their baseline
        // rather than by their boxes.
        line->addWidget(label(s.label, lines, 0.85, QFont::Normal, true), 0, Qt::AlignBaseline);
        line->addStretch(1);
        auto* value = label(qs(s.value), lines, 1, QFont::Medium);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value, 0, Qt::AlignBaseline);
        statsColumn->addLayout(line);
    }
    statsRow->addStretch(1);
    auto* stats = new RowOrColumn(row, lines, c);
    // Set on the container, so the description is the same whether the row or the column is
    // visible.
    stats->setAccessibleName(qs(UsageHistoryDescription::describe(series, summary, UsageHistoryCopy::standard())));
    column->addWidget(stats);

    // Just one of the two views is built per draw; the other costs nothing until the mode changes.
    column->addWidget(model_.mode() == V::DisplayMode::chart ? chartView(series, summary) : tableView(series));
    if (series.forecast) column->addWidget(forecastBlock(*series.forecast));
    return c;
}

// Builds the chart in a fixed order: axes, observed runs, reset rules, forecast, and then the time
// range, which is known only after widen() has seen the dates of all of them. Labels and captions
// depend on the plot's final size and are set again in place().
QWidget* HistoryScreen::chartView(const UsageHistorySeries& series, const UsageHistorySummary& summary) {
    ++chartBuilds_;
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    // The 18 pixels on top leave room for the reset captions, which place() puts above the plot
    // area.
    chart->setMargins(QMargins(0, 18, 0, 0));
    // Colours are read from the screen's palette at each build, so a changed palette shows after
    // the next render().
    const QPalette palette = this->palette();
    const QColor accent = kit::color(KitColor::accent, palette);
    const QColor warning = kit::color(KitColor::warning, palette);
    QColor rule = kit::color(KitColor::primary, palette);
    rule.setAlphaF(0.72);

    // Marks on calendar boundaries (hours, midnights, weeks, months), so the value axis carries
    // milliseconds since 1970 and the labels come from the calendar.
    auto* x = new QCategoryAxis();
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto* y = new QCategoryAxis();
    // The range goes a little past 0 and 100, so lines and end markers at either limit are not cut
    // in half by the plot's edge.
    y->setRange(-3, 105);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setStartValue(-3);
    // Tries 0, 25, 50, 75 and 100, and leaves out a value for which there is no label text.
    for (int v = 0; v <= 100; v += 25)
        if (auto text = V::percentAxisLabel(v)) y->append(*text, v);
    // A blank category closes the axis at 105, above the 100 mark.
    y->append(QStringLiteral(" "), 105);
    QColor labels = kit::color(KitColor::secondary, palette);
    x->setLabelsColor(labels);
    y->setLabelsColor(labels);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // Starts inside out, so the first date passed to widen() becomes both the lowest and the
    // highest.
    qint64 lowest = std::numeric_limits<qint64>::max(), highest = std::numeric_limits<qint64>::min();
    auto widen = [&](Date d) {
        lowest = std::min(lowest, msecs(d));
        highest = std::max(highest, msecs(d));
    };
    // The series must belong to the chart before axes can be attached to it, so this order
    // matters. The chart owns the series from then on.
    auto attach = [&](QAbstractSeries* s) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    };

    // Marks the last point of each run. It is attached after the lines so that it lies over them,
    // and place() later uses it to map values to positions.
    auto* ends = new QScatterSeries();
    ends->setMarkerSize(7);
    ends->setColor(accent);
    ends->setBorderColor(accent);
    QPen line(accent, 2);
    // Each run is a line series of its own, so no line is drawn across the gap between two runs.
    // The call to back() below relies on a run having at least one point.
    for (const auto& run : UsageHistoryProjection::chartRuns(series.segments, UsageHistoryProjection::chartPointBudget)) {
        auto* s = new QLineSeries();
        s->setPen(line);
        for (const auto& p : run.points) {
            s->append(msecs(p.observedAt), p.usedPercentPoints());
            widen(p.observedAt);
        }
        attach(s);
        ends->append(msecs(run.points.back().observedAt), run.points.back().usedPercentPoints());
    }
    attach(ends);

    QPen rulePen(rule, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    rulePen.setDashPattern({3, 3});
    const auto annotations = V::resetAnnotations(series, model_.range(), model_.now());
    std::vector<std::pair<qint64, QGraphicsSimpleTextItem*>> captions;
    for (const auto& a : annotations) {
        auto* s = new QLineSeries();
        s->setPen(rulePen);
        // Two points at the same time, from the bottom to the top of the value axis, make a
        // vertical rule.
        s->append(msecs(a.at), -3);
        s->append(msecs(a.at), 105);
        widen(a.at);
        attach(s);
        // A child item of the chart, so it is deleted with it. Its position is set in place(),
        // once the plot area is known.
        auto* caption = new QGraphicsSimpleTextItem(V::cyclesText(a.count), chart);
        QFont f = caption->font();
        f.setPointSizeF(f.pointSizeF() * 0.75);
        caption->setFont(f);
        caption->setBrush(labels);
        captions.push_back({msecs(a.at), caption});
    }

    if (auto segment = V::forecastSegment(series)) {
        QPen dashed(warning, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are multiples of the pen's width: at 1.5 wide, 4 / 1.5 gives dashes of 4
        // pixels and 3 / 1.5 gaps of 3.
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});
        auto* s = new QLineSeries();
        s->setPen(dashed);
        s->append(msecs(segment->from), segment->fromPercent);
        s->append(msecs(segment->to), segment->toPercent);
        // The forecast can end after the chosen range, so its end stretches the time axis.
        widen(segment->to);
        attach(s);
    }
    // Including the range's own limits keeps the axis as wide as the chosen range when
    // observations are sparse, and gives it real limits when there are none.
    const auto span = V::chartTimeSpan(model_.range(), model_.now());
    widen(span.lower);
    widen(span.upper);
    // A span under one minute would leave the axis almost without length. Half an hour is added on
    // both sides, so a single moment gets an axis of one hour.
    if (highest - lowest < 60000) {
        lowest -= 1800000;
        highest += 1800000;
    }
    x->setRange(lowest, highest);
    x->setStartValue(lowest);
    // Marks for the plot's width: no more than its labels have room for.
    auto mark = [x, lowest, highest](int maxTicks) {
        // The lambda holds the axis and limits by value, because place() keeps a copy that runs
        // long after this function has returned.
        const auto ticks = V::timeAxisTicks(Date(std::chrono::milliseconds(lowest)),
                                            Date(std::chrono::milliseconds(highest)), maxTicks);
        QStringList texts;
        std::vector<qint64> at;
        // A category needs a label of its own; repeated texts differ by invisible marks.
        QSet<QString> used;
        for (const auto& tick : ticks) {
            // The first category starts at the lowest value, and a category must end above its
            // start, so a tick on or before that value cannot be added.
            if (msecs(tick.at) <= lowest) continue;
            // Three ticks that all read "12" become "12", "12" with one zero-width space and "12"
            // with two: distinct to the axis, alike to the eye.
            QString text = tick.label;
            while (used.contains(text)) text += QChar(0x200B);
            used.insert(text);
            texts << text;
            at.push_back(msecs(tick.at));
        }
        // New labels can change the plot area, which calls place() and so this again. Stopping
        // when the texts are unchanged ends that chain.
        if (texts == x->categoriesLabels()) return;
        // categoriesLabels() returns a copy, so removing entries does not disturb the loop.
        // Appending afterwards relies on the ticks being in ascending order.
        for (const auto& old : x->categoriesLabels()) x->remove(old);
        for (qsizetype i = 0; i < texts.size(); ++i) x->append(texts[i], at[static_cast<std::size_t>(i)]);
    };
    // A first set of labels before the plot has a width; place() replaces it when the width calls
    // for another.
    mark(0);

    // The captions sit at the top of their rule, wherever the plot area goes.
    auto place = [chart, captions, ends, mark, x] {
        const QFontMetricsF metrics(x->labelsFont());
        // The widest sort of label is estimated from a sample text plus a gap of 16. If that comes
        // to 60 pixels, a plot 600 wide gets at most 10 marks, and a very narrow one still gets 1.
        const double room = metrics.horizontalAdvance(QStringLiteral("Mmm 00")) + 16;
        mark(std::max(1, static_cast<int>(chart->plotArea().width() / room)));
        // Right of its rule, or left of it where the chart's edge would cut it.
        const qreal edge = chart->size().width();
        for (const auto& [at, caption] : captions) {
            const QPointF top = chart->mapToPosition(QPointF(at, 105), ends);
            const qreal width = caption->boundingRect().width();
            qreal left = top.x() + 2;
            // In a chart 400 wide, a caption of 40 at a rule on 380 would run from 382 to 422,
            // past the limit of 398, so it moves left to 338. The lower bound of 2 keeps it from
            // leaving the chart on the other side.
            if (left + width > edge - 2) left = std::max<qreal>(2, top.x() - 2 - width);
            caption->setPos(left, top.y() - caption->boundingRect().height() - 2);
        }
    };
    // The chart is also the receiver, so the connection ends with it, and with it go the axis, the
    // series and the captions that the lambda points to.
    connect(chart, &QChart::plotAreaChanged, chart, place);

    auto* view = new in_place::ChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(160);
    view->setMaximumHeight(220);
    view->setFixedHeight(220);
    view->setObjectName("historyChart");
    // Read as its summary, then each observation and reset mark, then its axes.
    QStringList points;
    // Taken from the segments themselves and not from the drawn runs, which are held to a point
    // budget.
    for (const auto& segment : series.segments)
        for (const auto& p : segment.points)
            points << tr("%1: %2").arg(V::xValueDescription(secondsSince1970(p.observedAt)),
                                       qs(V::yValueDescription(p.usedPercentPoints())));
    // The two-argument arg() fills both places in one pass, so a percent sign in the first text is
    // not mistaken for a place to fill.
    for (const auto& a : annotations)
        points << tr("%1 at %2").arg(V::cyclesText(a.count), V::xValueDescription(secondsSince1970(a.at)));
    kit::describeChart(view, qs(UsageHistoryDescription::describeChart({series}, UsageHistoryCopy::standard())),
                       points);
    const auto descriptor = V::chartDescriptor(series, summary);
    view->setAccessibleDescription(qs(UsageHistoryDescription::describeAll({series}, summary, UsageHistoryCopy::standard())) +
                                   " " + tr("Time from %1 to %2; used percent from 0% to 100%.")
                                             .arg(V::xValueDescription(descriptor.xLower),
                                                  V::xValueDescription(descriptor.xUpper)));
    return view;
}

QWidget* HistoryScreen::tableView(const UsageHistorySeries& series) {
    // The limit is kept in the model per series, so older rows that were opened stay open across
    // redraws.
    const int limit = model_.tableLimit(series.seriesID);
    const auto table = V::observationTable(series, limit);
    auto* box = new QWidget();
    box->setObjectName("historyTableBox");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label(V::showingText(table.visibleCount, table.totalCount), box, 0.85, QFont::Normal, true));
    if (table.showsOlderButton) {
        auto* more = new QPushButton(tr("Show older observations"), box);
        more->setAccessibleName(more->text());
        // The click comes later, when the series referred to here may have been replaced by a new
        // load, so the ID is copied.
        const std::string id = series.seriesID;
        in_place::on(more, &QPushButton::clicked, [this, id] {
            // The limit is read at the moment of the click, not taken from the draw that made the
            // button.
            model_.showOlderObservations(id, model_.tableLimit(id));
            // Requests a draw rather than calling render() from inside the click, as render()
            // works on the very content that holds this button.
            draw_.request();
        });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    auto* view = new QTableView(box);
    // Owned by the view, so both go together.
    auto* model = new QStandardItemModel(0, 2, view);
    view->setObjectName("historyTable");
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QFont bold = view->font();
    bold.setWeight(QFont::DemiBold);
    for (const auto& row : table.rows) {
        QList<QStandardItem*> items;
        using Kind = V::TableRow::Kind;
        if (row.kind == Kind::observation) {
            auto* time = new QStandardItem(V::timeText(row.at));
            time->setForeground(kit::color(KitColor::secondary, palette()));
            auto* used = new QStandardItem(qs(UsageHistoryDescription::percentText(row.usedBasisPoints)));
            used->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items = {time, used};
        } else {
            auto* header = new QStandardItem(row.kind == Kind::cycleHeader ? V::cycleHeaderText(row.segment)
                                                                           : V::dateText(row.at));
            header->setFont(bold);
            // The second item is empty but keeps the row at two columns; the span set below lets
            // the header cover both.
            items = {header, new QStandardItem()};
        }
        model->appendRow(items);
        // Refers to the row just appended, so it must come after appendRow().
        if (row.kind != Kind::observation) view->setSpan(model->rowCount() - 1, 0, 1, 2);
    }
    view->resizeRowsToContents();
    // Starts with 4 pixels beyond the rows, whose heights are known after the resize above. Ten
    // rows of 24 give 244; twenty would give 484, so the table stays at 360 and scrolls.
    int height = 4;
    for (int r = 0; r < model->rowCount(); ++r) height += view->rowHeight(r);
    view->setFixedHeight(std::min(height, 360));
    column->addWidget(view);
    return box;
}

QWidget* HistoryScreen::forecastBlock(const UsageHistoryForecast& forecast) {
    auto* box = new QWidget();
    box->setObjectName("historyForecast");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* estimated = label(tr("Estimated"), box, 0.85, QFont::DemiBold);
    QPalette p = estimated->palette();
    p.setColor(QPalette::WindowText, kit::color(KitColor::warning, estimated->palette()));
    estimated->setPalette(p);
    // The word keeps its natural width, and the text beside it, added with a stretch of 1, takes
    // the rest and wraps there.
    estimated->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(estimated);
    row->addWidget(label(qs(V::burnText(forecast, model_.now())), box, 0.85, QFont::Normal, true), 1);
    column->addLayout(row);
    column->addWidget(label(V::samplesText(forecast.sampleCount), box, 0.75, QFont::Normal, true));
    // Joins the texts of the three labels into one name, so the block can be announced as a whole.
    box->setAccessibleName(tr("Estimated") + " " + qs(V::burnText(forecast, model_.now())) + " " + V::samplesText(forecast.sampleCount));
    return box;
}

// Without a history repository there is no screen, and the caller gets null.
QWidget* makeHistoryScreen(const ScreenServices& services, QWidget* parent) {
    if (!services.usageHistory) return nullptr;
    // The spend snapshot is passed as a function, so it is not loaded while the screen is being
    // built. The memo is held by shared pointer: the copies of the provider that reload() makes
    // all use the same one, and it lasts from one read to the next.
    auto provider = V::repositoryStateProvider(*services.usageHistory, [] { return SpendSnapshot::load(); },
                                               std::make_shared<UsageHistoryProjection::SummaryMemo>());
    return new HistoryScreen(std::move(provider), parent);
}

}  // namespace corvane

#include "moc_HistoryScreen.cpp"
