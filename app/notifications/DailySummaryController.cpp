/*
 * Plans one daily moment on a wall-clock deadline and, when it fires, flushes the daily digest and
 * posts the spend summary. Starting, a preferences notice and firing all lead to reschedule(),
 * which derives the next moment afresh from the current preferences. Resuming only rechecks the
 * deadline already armed.
 */
#include "app/notifications/DailySummaryController.h"

#include <stdexcept>

namespace corvane {

namespace {

platform::WallClockDeadline::TimePoint toTimePoint(Date date) {
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(date);
}

}  // namespace

DailySummaryController::DailySummaryController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      deadline_([this] { return toTimePoint(deps_.now()); }) {
    if (!deps_.prefs || !deps_.poster || !deps_.inProcess || !deps_.monthSpend) {
        throw std::invalid_argument("DailySummaryController needs preferences, a poster, a centre and the spend");
    }
    // The deadline's clock looks up deps_.now on every call, so this fallback reaches it although
    // it was built earlier.
    if (!deps_.now) deps_.now = dateNow;
    connect(&deadline_, &platform::WallClockDeadline::fired, this, [this] { fire(); });
}

void DailySummaryController::start() {
    // A second start() keeps the one observer and merely plans again.
    if (!prefsObserver_.active()) {
        prefsObserver_ = deps_.inProcess->observe(kNotificationPrefsChangedNotification, platform::DeliveryThread::Main,
                                                  [this](const platform::Notification&) { reschedule(); });
    }
    reschedule();
}

void DailySummaryController::reschedule() {
    // Cancelled before the checks, so switching off both the summary and daily grouping leaves
    // nothing armed.
    deadline_.cancel();
    const auto& prefs = deps_.prefs->prefs();
    // Either reason is enough: with the summary off, daily grouping still needs this moment to
    // flush its digest.
    if (!prefs.enabledCategories.contains(NotificationCategory::dailySummary) &&
        prefs.grouping != NotificationGrouping::dailyDigest) {
        return;
    }
    if (auto next = DailySummary::nextFireDate(prefs.dailySummaryHour, deps_.now(), deps_.calendar)) {
        deadline_.arm(toTimePoint(*next));
    }
}

void DailySummaryController::postDailySummary() {
    const auto& prefs = deps_.prefs->prefs();
    if (prefs.grouping == NotificationGrouping::dailyDigest) deps_.poster->flushDigest();
    if (!prefs.enabledCategories.contains(NotificationCategory::dailySummary)) return;
    const auto figures = DailySummary::figures(deps_.monthSpend(), deps_.now(), deps_.calendar);
    // Named, so quiet hours keep it for the morning rather than drop it.
    deps_.poster->post(NotificationCategory::dailySummary, DailySummary::title, DailySummary::body(figures),
                       std::nullopt, std::nullopt, false, NoticeSettled{"daily_summary", {}});
}

void DailySummaryController::systemResumed() { deadline_.recheck(); }

std::optional<Date> DailySummaryController::pendingFireDate() const {
    if (!deadline_.deadline()) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::milliseconds>(*deadline_.deadline());
}

void DailySummaryController::fire() {
    postDailySummary();
    // The deadline is armed for one moment at a time, so without this the summaries would stop
    // after the first.
    reschedule();
}

}  // namespace corvane

#include "moc_DailySummaryController.cpp"
