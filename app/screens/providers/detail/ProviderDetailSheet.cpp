#include "app/screens/providers/detail/ProviderDetailSheet.h"

#include <QPainter>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QLocale>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include "app/screens/today/QuotaWalletCard.h"
#include "app/screens/today/TodayCards.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/ChartAccessibility.h"
#include "shared/kitwidgets/InPlaceChart.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kitwidgets/ActivityGrid.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/MoneyLabel.h"
#include "shared/wallet/QuotaWalletAdvisor.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {
namespace pd = provider_detail;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The moments a chart's points are read at, in the person's locale.
QString dateTimeText(Date at) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count()).toLocalTime(),
                              QLocale::ShortFormat);
}
QString dateText(Date at) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count()).toLocalTime().date(),
                              QLocale::ShortFormat);
}
QString monthText(Date at) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count()).toLocalTime().date(),
                              QStringLiteral("MMMM yyyy"));
}

// The provider's mark: a 40-point rounded square of its accent colour at
// 16 % (8 % when switched off) with a 12-point dot of the accent at its
// centre; a switched-off provider's mark is drawn at 55 % as a whole.
class ProviderDetailIcon : public QWidget {
public:
    ProviderDetailIcon(QColor accent, bool enabled, QWidget* parent) : QWidget(parent), accent_(accent), enabled_(enabled) {
        setObjectName(QStringLiteral("provider-detail-icon"));
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(enabled_ ? 1.0 : 0.55);
        painter.setPen(Qt::NoPen);
        QColor fill = accent_;
        fill.setAlphaF(accent_.alphaF() * (enabled_ ? 0.16 : 0.08));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setBrush(accent_);
        painter.drawEllipse(QRectF(rect()).center(), 6, 6);
    }

private:
    QColor accent_;
    bool enabled_;
};

// A one-line label that elides at its tail and may shrink below its text.
class ElidedLabel : public QLabel, public in_place::Figures {
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }
    // What it shows is its whole text cut to its width.
    bool takesQtProperties() const override { return false; }
    bool takeFigures(QWidget& draft) override {
        if (in_place::take(full_, static_cast<ElidedLabel&>(draft).full_)) {
            updateGeometry();
            setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
        }
        return true;
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

QLabel* label(const QString& text, qreal pointScale, KitTint tint, QWidget* parent, bool bold = false,
              bool wrap = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * pointScale);
    if (bold) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kit::color(tint, l->palette()));
    l->setPalette(p);
    l->setWordWrap(wrap);
    return l;
}
constexpr KitTint primary{KitColor::primary, 1};
constexpr KitTint secondary{KitColor::secondary, 1};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("provider-detail-divider"));
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, kit::hairline(p));
    line->setPalette(p);
    return line;
}

// A card known to tests by its identifier and to a screen reader by `name`.
CardChrome* card(const char* identifier, const QString& name, QWidget* parent) {
    auto* c = new CardChrome(parent);
    c->setObjectName(QString::fromLatin1(identifier));
    c->setAccessibleName(name);
    c->contentLayout()->setSpacing(12);
    return c;
}

QWidget* headerLine(const QString& title, const QString& trailing, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label(title, 1.1, primary, w, true));
    h->addStretch(1);
    if (!trailing.isEmpty()) h->addWidget(label(trailing, 0.85, secondary, w, true));
    return w;
}

QWidget* detailRow(const QString& l, const QString& v, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* key = label(l, 0.85, secondary, w);
    key->setFixedWidth(88);
    h->addWidget(key, 0, Qt::AlignTop);
    h->addWidget(label(v, 0.95, primary, w, false, true), 1);
    return w;
}

QWidget* sourceHealthRow(const QString& l, const QString& v, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(label(l, 0.85, secondary, w, false, true), 0, Qt::AlignTop);
    h->addStretch(1);
    auto* value = label(v, 0.85, primary, w, true, true);
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    h->addWidget(value, 0, Qt::AlignTop);
    w->setAccessibleName(l + QStringLiteral(", ") + v);
    return w;
}

QColor windowColor(int index) {
    static const QColor palette[] = {QColor(5, 150, 105), QColor(0, 107, 130), QColor(245, 158, 11),
                                     QColor(147, 51, 234), QColor(220, 38, 38), QColor(37, 99, 235)};
    return palette[index % 6];
}

QValueAxis* percentAxis() {
    auto* axis = new QValueAxis;
    axis->setRange(0, 105);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(25);
    axis->setLabelFormat(QStringLiteral("%d%%"));
    return axis;
}

QChartView* chartView(QChart* chart, const QString& summary, const QStringList& points, QWidget* parent) {
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 0, 0));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new in_place::ChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(220);
    view->setObjectName(QStringLiteral("provider-detail-chart"));
    kit::describeChart(view, summary, points);
    return view;
}

QWidget* emptyState(CorvaneStatsGranularity g, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(label(pd::emptyTitle(g), 0.95, primary, w));
    v->addWidget(label(pd::emptyHint(g), 0.85, secondary, w, false, true));
    w->setObjectName(QStringLiteral("provider-detail-history-empty"));
    return w;
}

QCategoryAxis* timeAxis(const std::vector<Date>& ticks, pd::AxisLabel kind, double min, double max,
                        const std::function<double(Date)>& position) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(min, max);
    auto zone = QTimeZone::systemTimeZone();
    // A month restarts the day stride, so a mark can land a day or two after
    // the previous one; its label would sit on top of the other's.
    double widest = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) widest = std::max(widest, position(ticks[i]) - position(ticks[i - 1]));
    std::optional<double> last;
    for (auto t : ticks) {
        const double at = position(t);
        if (last && at - *last < widest / 2) continue;
        axis->append(pd::axisTickText(t, kind, zone), at);
        last = at;
    }
    return axis;
}

double ms(Date d) { return static_cast<double>(d.time_since_epoch().count()); }

// Bars of a peak percentage each, read as "<date>: 41% peak".
QWidget* barChart(const std::vector<std::pair<Date, double>>& bars, const pd::AxisStride& stride,
                  const QString& summary, const std::function<QString(Date)>& dateText, QWidget* parent) {
    auto* chart = new QChart;
    auto* series = new QStackedBarSeries;
    // One set per colour, so each bar takes the colour of its peak.
    QBarSet* sets[3] = {new QBarSet(QStringLiteral("accent")), new QBarSet(QStringLiteral("warning")),
                        new QBarSet(QStringLiteral("red"))};
    QPalette palette = parent ? parent->palette() : QPalette();
    const KitColor roles[3] = {KitColor::accent, KitColor::warning, KitColor::systemRed};
    for (int i = 0; i < 3; ++i) {
        sets[i]->setColor(kit::color(roles[i], palette));
        sets[i]->setBorderColor(Qt::transparent);
    }
    for (const auto& [_, peak] : bars) {
        auto role = pd::peakBarColor(peak);
        for (int i = 0; i < 3; ++i) *sets[i] << (roles[i] == role ? peak * 100 : 0);
    }
    for (auto* s : sets) series->append(s);
    chart->addSeries(series);
    chart->legend()->hide();
    auto* y = percentAxis();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Bars sit at 0…n-1; a tick marks the first bar on or after each calendar mark.
    std::vector<Date> ticks;
    if (!bars.empty())
        ticks = pd::axisTicks(bars.front().first, bars.back().first, stride, QTimeZone::systemTimeZone());
    auto position = [&](Date t) {
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (bars[i].first >= t) return static_cast<double>(i);
        return static_cast<double>(bars.size() - 1);
    };
    auto* x = timeAxis(ticks, stride.label, -0.5, static_cast<double>(bars.size()) - 0.5, position);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QStringList points;
    for (const auto& [day, peak] : bars)
        points << ProviderDetailSheet::tr("%1: %2 peak").arg(dateText(day), shownPercentText(peak));
    return chartView(chart, summary, points, parent);
}

}  // namespace

// ---- usage windows ----

ProviderLimitsSection::ProviderLimitsSection(const Provider& provider,
                                             const std::optional<SpendSnapshot::SnapshotChange>& change, Date now,
                                             QWidget* parent)
    : QWidget(parent) {
    auto items = ProviderWindowDetailItem::items(provider);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(headerLine(tr("Usage windows"), QString::number(items.size()), this));
    if (items.empty()) {
        v->addWidget(label(tr("No usage limit windows in the last refresh on this computer."), 0.95, secondary, this, false,
                           true));
        return;
    }
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    v->addLayout(rows);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        auto status = provider_window_usage_status::fromPercentUsed(item.percentUsed);
        // Past its reset the old figure is no longer the window's: it waits
        // for a new reading, said as the Overview and the widget say it.
        const bool awaiting = item.awaitsRefresh(now);
        KitTint statusTint{awaiting ? KitColor::warning : provider_window_usage_status::color(status), 1};
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("provider-detail-window-row"));
        auto* r = new QVBoxLayout(row);
        r->setContentsMargins(0, 10, 0, 10);
        r->setSpacing(7);
        auto* title = new QHBoxLayout;
        title->setSpacing(10);
        auto* name = new ElidedLabel(q(statistics_summary::descriptiveName(item)), row);
        name->setObjectName(QStringLiteral("provider-detail-window-name"));
        QFont nf = name->font();
        nf.setWeight(QFont::DemiBold);
        name->setFont(nf);
        title->addWidget(name, 1);
        title->addSpacing(8);
        auto* used = label(awaiting ? WidgetWindowUsagePresentation::awaitingRefresh().percentText()
                                    : q(usedPercentText(item.percentUsed)),
                           0.85, statusTint, row, true);
        used->setObjectName(QStringLiteral("provider-detail-window-used"));
        used->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        title->addWidget(used);
        auto* clock = label(q(resetClockText(item.state.resetAt, now)), 0.85, secondary, row);
        clock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        title->addWidget(clock);
        r->addLayout(title);

        auto* statusLine = new QHBoxLayout;
        statusLine->setSpacing(8);
        auto* dot = new QLabel(QStringLiteral("●"), row);
        QPalette dp = dot->palette();
        dp.setColor(QPalette::WindowText, kit::color(statusTint, dp));
        dot->setPalette(dp);
        statusLine->addWidget(dot);
        if (!awaiting) {
            statusLine->addWidget(label(q(provider_window_usage_status::word(status)), 0.85, statusTint, row, true));
            statusLine->addWidget(label(q(remainingPercentText(item.percentUsed)), 0.85, secondary, row));
        }
        statusLine->addWidget(label(q(relativeResetText(item.state.resetAt, now)), 0.85, secondary, row));
        if (recentIncreaseApplies(change, provider.slug, item.label))
            statusLine->addWidget(label(QStringLiteral("↑ ") + q(recentIncreaseText(change->deltaPct())), 0.85,
                                        {KitColor::accent, 1}, row, true));
        statusLine->addStretch(1);
        r->addLayout(statusLine);

        auto* bar = new QProgressBar(row);
        bar->setRange(0, 1000);
        bar->setValue(awaiting ? 0 : static_cast<int>(item.percentUsed * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette bp = bar->palette();
        bp.setColor(QPalette::Highlight, kit::color(statusTint, bp));
        bar->setPalette(bp);
        r->addWidget(bar);
        if (auto note = visibleSourceNote(item.state.sourceNote))
            r->addWidget(label(q(*note), 0.8, secondary, row, false, true));
        row->setAccessibleName(name->toolTip().isEmpty() ? q(statistics_summary::descriptiveName(item)) + ", " +
                                                               used->text()
                                                         : name->toolTip());
        rows->addWidget(row);
        if (i + 1 < items.size()) rows->addWidget(divider(this));
    }
}

// ---- history ----

ProviderDetailHistory ProviderDetailHistory::load(const Provider& provider, const CorvaneStatsSelection& selection,
                                                  HourlyUsageStore& hourly, UsageHistoryStore& days, Date now) {
    ProviderDetailHistory out;
    auto range = selection.currentRange();
    switch (selection.granularity) {
    case CorvaneStatsGranularity::hourly: {
        auto lookBack = std::chrono::milliseconds(static_cast<long long>(pd::hourlyLookBack(range) * 1000));
        out.from = now - lookBack;
        out.to = now;
        for (auto& s : CorvaneStatsHourlySegment::makeSegments(hourly.series(provider.slug, out.from, now), 72, 0.05))
            if (s.points.size() > 1) out.segments.push_back(std::move(s));
        break;
    }
    case CorvaneStatsGranularity::daily:
        out.dailyDays = pd::dailyDays(range);
        out.chartDays = days.days(provider.slug, out.dailyDays);
        out.buckets = CorvaneStatsDailyBucket::makeBuckets(out.chartDays, QTimeZone::systemTimeZone(), 45);
        break;
    case CorvaneStatsGranularity::monthly:
        out.monthlyMonths = pd::monthlyMonths(range);
        out.months = days.months(provider.slug, out.monthlyMonths);
        break;
    }
    out.activity = pd::activityCells(days.days(provider.slug, 371), now);
    out.burnRows = statistics_summary::burnRateRows(provider, hourly);
    return out;
}

QWidget* makeHistoryChart(CorvaneStatsGranularity granularity, const ProviderDetailHistory& history, QWidget* parent) {
    if (granularity == CorvaneStatsGranularity::hourly) {
        if (history.segments.empty()) return emptyState(granularity, parent);
        auto* chart = new QChart;
        auto* y = percentAxis();
        chart->addAxis(y, Qt::AlignLeft);
        std::map<std::string, int> colours;
        std::set<std::string> named;
        std::vector<QAbstractSeries*> all;
        for (const auto& segment : history.segments) {
            int index = colours.emplace(segment.label, static_cast<int>(colours.size())).first->second;
            QColor colour = windowColor(index);
            auto* line = new QLineSeries;
            auto* base = new QLineSeries;
            for (const auto& p : segment.points) {
                line->append(ms(p.timestamp), p.percent * 100);
                base->append(ms(p.timestamp), 0);
            }
            // Each area spans 0 to its own line: no stacking on other windows.
            auto* area = new QAreaSeries(line, base);
            // An area series does not own its two lines: they go with it.
            line->setParent(area);
            base->setParent(area);
            QColor fill = colour;
            fill.setAlphaF(0.1);
            area->setBrush(fill);
            area->setPen(Qt::NoPen);
            area->setName(q(segment.label));
            auto* stroke = new QLineSeries;
            stroke->append(line->points());
            stroke->setPen(QPen(colour, 2));
            stroke->setName(q(segment.label));
            stroke->setObjectName(q(segment.id()));
            area->setObjectName(q(segment.id()));
            chart->addSeries(area);
            chart->addSeries(stroke);
            all.push_back(area);
            all.push_back(stroke);
        }
        auto stride = pd::hourlyStride(CorvaneStatsSelection::range(CorvaneStatsGranularity::hourly, {}));
        // The stride of the look-back actually loaded.
        double span = std::chrono::duration<double>(history.to - history.from).count();
        for (auto r : stats_granularity::allowedRanges(CorvaneStatsGranularity::hourly))
            if (pd::hourlyLookBack(r) == span) stride = pd::hourlyStride(r);
        auto ticks = pd::axisTicks(history.from, history.to, stride, QTimeZone::systemTimeZone());
        auto* x = timeAxis(ticks, stride.label, ms(history.from), ms(history.to), [](Date t) { return ms(t); });
        chart->addAxis(x, Qt::AlignBottom);
        for (auto* s : all) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
        // One legend entry per window: hide the areas' and the repeated lines' markers.
        auto markers = chart->legend()->markers();
        for (auto* m : markers) {
            bool isArea = qobject_cast<QAreaSeries*>(m->series()) != nullptr;
            bool repeat = !isArea && !named.insert(m->series()->name().toStdString()).second;
            if (isArea || repeat) m->setVisible(false);
        }
        QStringList points;
        for (const auto& segment : history.segments)
            for (const auto& p : segment.points)
                points << ProviderDetailSheet::tr("%1, %2: %3")
                              .arg(q(segment.label), dateTimeText(p.timestamp), shownPercentText(p.percent));
        return chartView(chart, ProviderDetailSheet::tr("Hourly usage of each window"), points, parent);
    }
    if (granularity == CorvaneStatsGranularity::daily) {
        if (history.buckets.size() < 2) return emptyState(granularity, parent);
        std::vector<std::pair<Date, double>> bars;
        for (const auto& b : history.buckets) bars.emplace_back(b.startDate, b.peakPercent);
        // The marks follow the range's limit, not the days recorded so far.
        return barChart(bars, pd::dailyStride(history.dailyDays), ProviderDetailSheet::tr("Daily peak usage"), dateText,
                        parent);
    }
    if (history.months.size() < 2) return emptyState(granularity, parent);
    std::vector<std::pair<Date, double>> bars;
    for (const auto& m : history.months) bars.emplace_back(m.monthStart, m.maxPercent);
    return barChart(bars, pd::monthlyStride(history.monthlyMonths), ProviderDetailSheet::tr("Monthly peak usage"),
                    monthText, parent);
}

// ---- the sheet ----

ProviderDetailSheet::ProviderDetailSheet(Provider provider, ProviderDetailServices services,
                                         std::optional<SpendSnapshot::SnapshotChange> recentChange, QWidget* parent)
    : QDialog(parent),
      provider_(std::move(provider)),
      services_(services),
      recentChange_(std::move(recentChange)),
      renderedAt_(dateNow()) {
    setObjectName(QStringLiteral("provider-detail-sheet"));
    setWindowTitle(q(provider_.displayName));
    setWindowModality(Qt::WindowModal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_, 1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 12);
    footer->addStretch(1);
    auto* done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("provider-detail-done"));
    done->setAccessibleName(tr("Done with %1 details").arg(q(provider_.displayName)));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    outer->addLayout(footer);
    footer_ = footer;
    if (services_.selection)
        connect(services_.selection, &StatsSelectionModel::changed, this, &ProviderDetailSheet::loadHistory);
    rebuild();
    loadHistory();
}

QSize ProviderDetailSheet::fittedSize(const QRect& available) const {
    const QWidget* content = scroll_ ? scroll_->widget() : nullptr;
    QSize want = content ? content->sizeHint() : QSize();
    // Room for the vertical scroll bar, so a sheet cut by the screen does
    // not also have to scroll sideways.
    want.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * scroll_->frameWidth();
    want.rheight() += 2 * scroll_->frameWidth() + (footer_ ? footer_->sizeHint().height() : 0);
    const QSize room(available.width() * 9 / 10, available.height() * 9 / 10);
    return want.boundedTo(room).expandedTo(minimumSizeHint());
}

QSize ProviderDetailSheet::sizeHint() const {
    const QWidget* host = parentWidget() ? parentWidget()->window() : this;
    const QScreen* s = host->screen() ? host->screen() : QGuiApplication::primaryScreen();
    return fittedSize(s ? s->availableGeometry() : QRect(0, 0, 1280, 800));
}

void ProviderDetailSheet::showEvent(QShowEvent* event) {
    // Once, on first showing: the platform's own first size keeps to two
    // thirds of the screen; the sheet may take nine tenths.
    if (!sized_) {
        sized_ = true;
        resize(sizeHint());
    }
    QDialog::showEvent(event);
}

void ProviderDetailSheet::loadHistory() {
    if (!services_.hourly || !services_.days || !services_.selection) return;
    int generation = ++generation_;
    QPointer<ProviderDetailSheet> self(this);
    auto provider = provider_;
    auto selection = services_.selection->selection();
    auto* hourly = services_.hourly;
    auto* days = services_.days;
    Date now = dateNow();
    // The day store answers on its own queue; never wait for it here.
    runOffGuiThread(
        "provider history read", this,
        [=] { return ProviderDetailHistory::load(provider, selection, *hourly, *days, now); },
        [self, generation](auto loaded) {
            if (generation != self->generation_) return;
            self->history_ = std::move(loaded);
            self->loaded_ = true;
            self->rebuild();
            emit self->historyApplied();
        });
}

void ProviderDetailSheet::rebuild() {
    // Drawn afresh and laid over what is shown: the chosen segment keeps the
    // focus and the sheet its scroll position when the history arrives.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("provider-detail-content"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(11);
    const double interval = services_.refreshIntervalMinutes ? services_.refreshIntervalMinutes() : 0;
    auto entry = pd::todayProvider(provider_, renderedAt_, provider_data_availability::localStalenessHorizon(interval));
    column_->addWidget(headerCard());
    auto* limits = card("provider-detail-current-limits", ProviderLimitsSection::tr("Usage windows"), content);
    limits->contentLayout()->addWidget(new ProviderLimitsSection(provider_, recentChange_, dateNow(), limits));
    column_->addWidget(limits);
    column_->addWidget(walletCard(entry));
    column_->addWidget(spendCard(entry));
    column_->addWidget(statisticsCard());
    column_->addWidget(historyCard());
    column_->addWidget(activityCard());
    column_->addWidget(sourceHealthCard(entry));
    column_->addStretch(1);
    column_ = nullptr;  // the draft's, gone once laid over
    in_place::show(scroll_, content);
}

QWidget* ProviderDetailSheet::headerCard() {
    auto* c = card("provider-detail-header", q(provider_.displayName), nullptr);
    auto* top = new QHBoxLayout;
    QColor accent = pd::brandColor(provider_).value_or(kit::color(pd::iconTint(provider_), palette()));
    top->addWidget(new ProviderDetailIcon(accent, provider_.enabled, c));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(label(q(provider_.displayName), 1.1, primary, c, true));
    // Nothing here changes the provider; on this computer it is no mirror of another.
    names->addWidget(label(tr("Read-only view"), 0.85, secondary, c));
    top->addLayout(names, 1);
    auto* close = new QPushButton(tr("Close"), c);
    close->setObjectName(QStringLiteral("provider-detail-done"));
    close->setAccessibleName(tr("Close %1 details").arg(q(provider_.displayName)));
    in_place::on(close, &QPushButton::clicked, [this] { reject(); });
    top->addWidget(close, 0, Qt::AlignTop);
    c->contentLayout()->addLayout(top);
    c->contentLayout()->addWidget(divider(c));
    c->contentLayout()->addWidget(detailRow(tr("Kind"), pd::kindText(provider_), c));
    c->contentLayout()->addWidget(detailRow(tr("Status"), pd::statusText(provider_), c));
    c->contentLayout()->addWidget(detailRow(tr("Last updated"), pd::lastUpdatedText(provider_), c));
    return c;
}

QWidget* ProviderDetailSheet::walletCard(const std::optional<TodayInputProvider>& entry) {
    if (entry && entry->wallet) {
        auto events = QuotaWalletTimeline::events(entry->wallet, pd::walletWindowResets(*entry), {}, entry->providerKey,
                                                  renderedAt_);
        auto advice = QuotaWalletAdvisor::advice(entry->wallet, entry->availability,
                                                 entry->highestKnownUsedBasisPoints(), renderedAt_);
        auto name = provider_.displayName;
        auto* w = new QuotaWalletCard(
            *entry->wallet, events, advice, renderedAt_, [name](const std::string&) { return name; },
            [](const std::string& id) { return pd::walletWindowLabel(id).toStdString(); }, false);
        w->setObjectName(QStringLiteral("provider-detail-wallet"));
        w->setAccessibleName(tr("Quota Wallet"));
        return w;
    }
    auto* c = card("provider-detail-wallet", tr("Quota Wallet"), nullptr);
    c->contentLayout()->setSpacing(6);
    c->contentLayout()->addWidget(new TodaySectionHeader(tr("Quota Wallet"), "wallet.pass", std::nullopt, c));
    c->contentLayout()->addWidget(
        label(tr("This provider does not report banked resets or a credit balance."), 0.85, secondary, c, false, true));
    return c;
}

QWidget* ProviderDetailSheet::spendCard(const std::optional<TodayInputProvider>& entry) {
    auto* c = card("provider-detail-spend", tr("Spend this month"), nullptr);
    c->contentLayout()->setSpacing(8);
    c->contentLayout()->addWidget(new TodaySectionHeader(tr("Spend this month"), "creditcard", std::nullopt, c));
    auto money = pd::spendEntries(entry);
    for (const auto& m : money) c->contentLayout()->addWidget(new CorvaneMoneyLabel(m, false, c));
    if (money.empty())
        c->contentLayout()->addWidget(
            label(tr("No monetary amount is known for this provider."), 0.85, secondary, c, false, true));
    return c;
}

QWidget* ProviderDetailSheet::statisticsCard() {
    auto* c = card("provider-detail-statistics-card", tr("Statistics"), nullptr);
    Date now = dateNow();
    ProviderWindowDetailSummary summary(ProviderWindowDetailItem::items(provider_), now);
    auto* l = c->contentLayout();
    l->addWidget(headerLine(tr("Statistics"), summary.windowCount == 1 ? tr("1 window") : tr("%n windows", nullptr, static_cast<int>(summary.windowCount)), c));
    l->addWidget(detailRow(tr("Limits"), q(statistics_summary::limitsSummaryText(summary)), c));
    l->addWidget(detailRow(tr("Most used"), q(statistics_summary::mostUsedText(summary)), c));
    l->addWidget(detailRow(tr("Soonest reset"), q(statistics_summary::soonestResetText(summary, now)), c));
    if (!history_.burnRows.empty()) {
        l->addWidget(divider(c));
        l->addWidget(label(tr("Burn rate"), 0.85, secondary, c, true));
        for (std::size_t i = 0; i < history_.burnRows.size(); ++i) {
            const auto& row = history_.burnRows[i];
            auto text = q(row.result.displayText(now));
            auto* box = new QWidget(c);
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 5, 0, 5);
            v->setSpacing(3);
            v->addWidget(label(q(row.label), 0.85, secondary, box, true, true));
            v->addWidget(label(text, 0.85, {statistics_summary::burnTextColor(row.result), 1}, box, false, true));
            box->setAccessibleName(q(row.label) + QStringLiteral(", ") + text);
            l->addWidget(box);
            if (i + 1 < history_.burnRows.size()) l->addWidget(divider(c));
        }
    }
    auto month = statistics_summary::thisMonthRows(provider_, now);
    if (!month.empty()) {
        l->addWidget(divider(c));
        l->addWidget(label(tr("This month"), 0.85, secondary, c, true));
        for (const auto& [k, v] : month) l->addWidget(detailRow(q(k), q(v), c));
    }
    return c;
}

QWidget* ProviderDetailSheet::historyCard() {
    auto* c = card("provider-detail-history", tr("History"), nullptr);
    auto selection = services_.selection ? services_.selection->selection()
                                         : CorvaneStatsSelection(CorvaneStatsGranularity::daily, {});
    auto g = selection.granularity;
    auto* l = c->contentLayout();
    l->addWidget(headerLine(tr("History"), pd::historyDescription(g), c));
    auto segmented = [c](const QString& accessible) {
        auto* w = new QWidget(c);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        w->setAccessibleName(accessible);
        auto* group = new QButtonGroup(w);
        group->setExclusive(true);
        return std::make_pair(w, group);
    };
    auto [granularityRow, granularityGroup] = segmented(tr("History granularity"));
    for (auto each : stats_granularity::allCases()) {
        auto* b = new QToolButton(granularityRow);
        b->setText(q(granularitySegmentText(each)));
        b->setCheckable(true);
        b->setChecked(each == g);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        granularityGroup->addButton(b, static_cast<int>(each));
        if (auto* model = services_.selection)
            in_place::on(b, &QToolButton::clicked, [model, each] {
                QTimer::singleShot(0, model, [model, each] { model->chooseGranularity(each); });
            });
        granularityRow->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout*>(granularityRow->layout())->addStretch(1);
    auto [rangeRow, rangeGroup] = segmented(tr("History range"));
    auto presentation = CorvaneStatsRangeControlPresentation::forGranularity(g);
    rangeRow->setObjectName(q("provider-detail-range-" + presentation.id()));
    for (auto r : presentation.ranges) {
        auto* b = new QToolButton(rangeRow);
        b->setText(q(rangeSegmentText(r)));
        b->setCheckable(true);
        b->setChecked(r == selection.currentRange());
        rangeGroup->addButton(b, static_cast<int>(r));
        if (auto* model = services_.selection)
            in_place::on(b, &QToolButton::clicked, [model, r] {
                QTimer::singleShot(0, model, [model, r] { model->chooseRange(r); });
            });
        rangeRow->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout*>(rangeRow->layout())->addStretch(1);
    auto* controls = new QVBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(granularityRow);
    controls->addWidget(rangeRow);
    l->addLayout(controls);
    if (!loaded_) {
        l->addWidget(label(tr("Loading…"), 0.85, secondary, c));
        return c;
    }
    l->addWidget(makeHistoryChart(g, history_, c));
    std::optional<QString> caption;
    if (g == CorvaneStatsGranularity::daily) caption = pd::dailySpendCaption(history_.chartDays);
    if (g == CorvaneStatsGranularity::monthly) caption = pd::monthlySpendCaption(history_.months);
    if (caption) l->addWidget(label(*caption, 0.85, secondary, c));
    return c;
}

QWidget* ProviderDetailSheet::activityCard() {
    auto* c = card("provider-detail-activity", tr("Activity"), nullptr);
    auto* l = c->contentLayout();
    l->setSpacing(10);
    l->addWidget(headerLine(tr("Activity"), tr("yearly daily peak"), c));
    auto* area = new QScrollArea(c);
    area->setObjectName(QStringLiteral("provider-detail-activity-scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    auto* grid = new CorvaneActivityGrid;
    grid->setCellSize(9);
    grid->setSpacing(3);
    grid->setCells(history_.activity.empty() ? pd::activityCells({}, renderedAt_) : history_.activity);
    grid->resize(grid->sizeHint());
    area->setWidget(grid);
    area->setFixedHeight(grid->sizeHint().height() + 2);
    l->addWidget(area);
    // Open at the current week, on the trailing edge.
    QTimer::singleShot(0, area, [area] { area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum()); });
    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    legend->addWidget(label(tr("Less"), 0.8, secondary, c));
    for (int level = 0; level <= 4; ++level) {
        auto* square = new QLabel(c);
        square->setObjectName(QStringLiteral("provider-detail-legend-square"));
        square->setFixedSize(9, 9);
        QColor colour = kit::color(pd::activityCellColor(level == 0 ? std::nullopt : std::optional<int>(level)), palette());
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(kit::styleSheetColor(colour)));
        legend->addWidget(square);
    }
    legend->addWidget(label(tr("More"), 0.8, secondary, c));
    legend->addStretch(1);
    l->addLayout(legend);
    return c;
}

QWidget* ProviderDetailSheet::sourceHealthCard(const std::optional<TodayInputProvider>& entry) {
    auto* c = card("provider-detail-source-health", tr("Source & health"), nullptr);
    auto* l = c->contentLayout();
    l->setSpacing(8);
    l->addWidget(new TodaySectionHeader(tr("Source & health"), "waveform.path.ecg", std::nullopt, c));
    l->addWidget(sourceHealthRow(tr("Data state"), pd::dataStateText(entry), c));
    l->addWidget(sourceHealthRow(tr("Last provider read"), pd::lastReadText(entry, dateNow()), c));
    l->addWidget(sourceHealthRow(tr("Windows reported"), pd::windowsReportedText(entry), c));
    l->addWidget(sourceHealthRow(tr("Connector"), pd::kindText(provider_), c));
    return c;
}

ProviderDetailSheet* openProviderDetailSheet(const Provider& provider, ProviderDetailServices services,
                                             QWidget* parent, QWidget* focusHome) {
    auto* sheet = new ProviderDetailSheet(provider, services, std::nullopt, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    kit::returnFocusOnClose(sheet, focusHome ? focusHome : parent);
    sheet->open();
    return sheet;
}

}  // namespace corvane

#include "moc_ProviderDetailSheet.cpp"
