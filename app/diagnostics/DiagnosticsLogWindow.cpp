/*
 * Shows the store's entries as HTML in a text browser, with buttons to export, open the export
 * folder and clear. Store changes start a zero-interval timer whose timeout renders once and,
 * while the window is visible, writes a new export file. render() sets the buttons' states from
 * the presentation, and refreshExport() then reads the export button's state, so render() has to
 * run first wherever both are called. exportFile_ ties the two together: it decides whether the
 * folder can be opened and which name the save dialog suggests.
 */
#include "app/diagnostics/DiagnosticsLogWindow.h"

#include "platform/base/atomic_file.h"
#include "platform/qt/kit/symbols.h"
#include "shared/diagnostics/DiagnosticsLogPresentation.h"
#include "shared/kitwidgets/KitPalette.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

namespace {

namespace DLP = DiagnosticsLogPresentation;

// Colours the badges and the warning icon. Blue and orange have separate dark and light values,
// while the other two levels come from the kit's colours for the given palette.
QColor levelColour(DiagnosticsLevelColour colour, const QPalette& palette) {
    switch (colour) {
        case DiagnosticsLevelColour::secondary: return kit::color(KitColor::secondary, palette);
        case DiagnosticsLevelColour::blue: return kit::isDark(palette) ? QColor(10, 132, 255) : QColor(0, 112, 240);
        case DiagnosticsLevelColour::orange: return kit::isDark(palette) ? QColor(255, 159, 10) : QColor(230, 126, 0);
        case DiagnosticsLevelColour::red: return kit::color(KitColor::systemRed, palette);
    }
    return palette.color(QPalette::WindowText);
}

// The level badge: its text in the level colour on a capsule of that colour
// at 14 %, drawn once per level and window into the list's document.
QImage badgeImage(const QString& text, const QColor& colour, const QFont& base, qreal ratio) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.8);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The padding leaves 6 units at each side and 2 above and below the text. A text 30 wide and
    // 12 high gives 42 by 16; at a ratio of 2 the image has 84 by 32 pixels, while the painter
    // keeps working in the 42 by 16 units because the ratio is set on the image.
    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour;
    fill.setAlphaF(0.14f);
    QPainterPath capsule;
    // A corner radius of half the height turns the short sides into half circles.
    capsule.addRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    return image;
}

}  // namespace

DiagnosticsLogWindow::DiagnosticsLogWindow(DiagnosticsLogStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("diagnostics-log-window"));
    setWindowTitle(DLP::title());
    resize(680, 560);

    auto* layout = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    done_ = new QPushButton(DLP::doneButton(), this);
    done_->setObjectName(QStringLiteral("diagnostics-log-done"));
    done_->setAccessibleName(DLP::doneButton());
    export_ = new QPushButton(platform::Symbols::icon(QStringLiteral("square.and.arrow.up")), DLP::exportButton(), this);
    export_->setObjectName(QStringLiteral("diagnostics-log-export"));
    export_->setAccessibleName(DLP::exportButton());
    openFolder_ = new QPushButton(DLP::openFolderButton(), this);
    openFolder_->setObjectName(QStringLiteral("diagnostics-log-open-folder"));
    openFolder_->setAccessibleName(DLP::openFolderButton());
    clear_ = new QPushButton(DLP::clearButton(), this);
    clear_->setObjectName(QStringLiteral("diagnostics-log-clear"));
    clear_->setAccessibleName(DLP::clearButton());
    toolbar->addWidget(done_);
    toolbar->addStretch(1);
    toolbar->addWidget(export_);
    toolbar->addWidget(openFolder_);
    toolbar->addWidget(clear_);
    layout->addLayout(toolbar);

    warning_ = new QWidget(this);
    warning_->setObjectName(QStringLiteral("diagnostics-log-persist-warning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(4, 4, 4, 4);
    warningRow->setSpacing(8);
    auto* icon = new QLabel(warning_);
    icon->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("exclamationmark.triangle"),
                                                  levelColour(DiagnosticsLevelColour::orange, palette()))
                        .pixmap(16, 16));
    icon->setAlignment(Qt::AlignTop);
    warningText_ = new QLabel(DLP::persistWarning(), warning_);
    warningText_->setWordWrap(true);
    QFont caption = warningText_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    warningText_->setFont(caption);
    QPalette secondary = warningText_->palette();
    secondary.setColor(QPalette::WindowText, kit::color(KitColor::secondary, palette()));
    warningText_->setPalette(secondary);
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);
    layout->addWidget(warning_);

    list_ = new QTextBrowser(this);
    list_->setObjectName(QStringLiteral("diagnostics-log-entries"));
    list_->setAccessibleName(windowTitle());
    // Together with the flags below, which include no link interaction, this lets entries be
    // selected and copied but never followed as links.
    list_->setOpenLinks(false);
    list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(list_, 1);

    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    // An interval of zero fires once control returns to the event loop, and start() on a running
    // timer only restarts it. Fifty entries logged in one turn therefore cause one render, not
    // fifty.
    coalesce_->setInterval(0);
    connect(coalesce_, &QTimer::timeout, this, [this] {
        render();
        // A hidden window still keeps its list current but writes no export files; showEvent()
        // makes up for that when the window appears.
        if (isVisible()) refreshExport();
    });

    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(export_, &QPushButton::clicked, this, &DiagnosticsLogWindow::exportToChosenFile);
    connect(openFolder_, &QPushButton::clicked, this, &DiagnosticsLogWindow::openExportFolder);
    connect(clear_, &QPushButton::clicked, this, &DiagnosticsLogWindow::confirmClear);
    connect(&store_, &DiagnosticsLogStore::entriesChanged, this, &DiagnosticsLogWindow::scheduleRender);
    // Connected to render() directly, without the timer, so the warning appears or goes as soon as
    // the signal arrives.
    connect(&store_, &DiagnosticsLogStore::lastPersistFailureAtChanged, this, &DiagnosticsLogWindow::render);

    // Fills the list and sets the buttons before the first showEvent(), whose refreshExport()
    // depends on the export button's state.
    render();
}

void DiagnosticsLogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refreshExport();
}

void DiagnosticsLogWindow::scheduleRender() { coalesce_->start(); }

void DiagnosticsLogWindow::refreshExport() {
    // The result replaces the earlier path even when the export fails, so a failure also disables
    // the folder button instead of leaving it on an older file.
    exportFile_ = store_.exportLogFile();
    openFolder_->setEnabled(export_->isEnabled() && exportFile_.has_value());
}

void DiagnosticsLogWindow::render() {
    const auto p = DLP::make(store_.entries(), store_.lastPersistFailureAt().has_value(), QLocale());
    setWindowTitle(p.title);
    warning_->setVisible(p.persistWarning.has_value());
    export_->setEnabled(p.exportEnabled);
    clear_->setEnabled(p.clearEnabled);
    // Uses the path from the last refresh; where refreshExport() follows, it settles the button
    // again with the new result.
    openFolder_->setEnabled(p.exportEnabled && exportFile_.has_value());

    const QPalette& pal = palette();
    const QString secondary = kit::styleSheetColor(kit::color(KitColor::secondary, pal));
    QTextDocument* document = list_->document();
    QString html;
    if (p.emptyText) {
        html = QStringLiteral("<p style=\"color:%1\">%2</p>").arg(secondary, p.emptyText->toHtmlEscaped());
    } else {
        const qreal ratio = devicePixelRatioF();
        bool first = true;
        for (const DiagnosticsLogRow& row : p.rows) {
            const QUrl badge(QStringLiteral("badge:") + row.badge);
            // The badge text names the image, so rows of one level share it. Images added to the
            // document outlast setHtml(), and later renders find them here instead of drawing them
            // again.
            if (document->resource(QTextDocument::ImageResource, badge).isNull()) {
                document->addResource(QTextDocument::ImageResource, badge,
                                      badgeImage(row.badge, levelColour(row.colour, pal), font(), ratio));
            }
            if (!first) html += QStringLiteral("<hr/>");
            first = false;
            // The five values go into a single arg() call, which replaces the markers in one pass.
            // With chained calls, a log message containing "%1" could be taken for a marker. Time,
            // category and message are escaped so that markup in a log line shows as plain text.
            html += QStringLiteral(
                        "<p style=\"margin-top:3px;margin-bottom:0\">"
                        "<span style=\"color:%1;font-size:small\">%2</span>&nbsp;&nbsp;"
                        "<img src=\"%3\" style=\"vertical-align:middle\"/>&nbsp;&nbsp;"
                        "<span style=\"font-size:small;font-weight:600\">%4</span></p>"
                        "<p style=\"margin-top:6px;margin-bottom:3px;font-family:monospace;font-size:small;"
                        "white-space:pre-wrap\">%5</p>")
                        .arg(secondary, row.time.toHtmlEscaped(), badge.toString(), row.category.toHtmlEscaped(),
                             row.message.toHtmlEscaped());
        }
    }
    // setHtml() returns the view to the top, so the offset is saved and put back. The scroll bar
    // limits the value to its new range, which covers a list that has become shorter.
    const int scroll = list_->verticalScrollBar()->value();
    list_->setHtml(html);
    list_->verticalScrollBar()->setValue(scroll);
}

void DiagnosticsLogWindow::confirmClear() {
    QMessageBox box(QMessageBox::Warning, DLP::title(), DLP::clearConfirmationTitle(), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("diagnostics-log-clear-confirmation"));
    QPushButton* confirm = box.addButton(DLP::clearButton(), QMessageBox::DestructiveRole);
    confirm->setAccessibleName(DLP::clearButton());
    QPushButton* cancel = box.addButton(DLP::cancelButton(), QMessageBox::RejectRole);
    cancel->setAccessibleName(DLP::cancelButton());
    // Cancel is the default, so pressing Enter at once does not delete the log.
    box.setDefaultButton(cancel);
    box.exec();
    // Tests for the one confirming button, so closing the box in any other way leaves the log
    // untouched.
    if (box.clickedButton() != confirm) return;
    store_.clear();
    // Drops a render still waiting on the timer, since the two calls below do the same work at
    // once. They keep the order that refreshExport() needs.
    coalesce_->stop();
    render();
    refreshExport();
}

void DiagnosticsLogWindow::exportToChosenFile() {
    // The last export file lends only its name here; what gets saved comes from the store.
    const QString suggested = exportFile_ ? QString::fromStdString(exportFile_->filename().string())
                                          : QStringLiteral("corvane-diagnostics.log");
    const QString chosen = QFileDialog::getSaveFileName(this, DLP::exportDialogTitle(), QDir::home().filePath(suggested),
                                                        QStringLiteral("*.log"));
    // An empty name means the dialog was cancelled, which is not reported as a failure.
    if (chosen.isEmpty()) return;
    // The text is taken after the dialog closes, so entries logged while it was open are included.
    // A failed write is the one outcome that brings up a message.
    if (!platform::writeFileAtomically(chosen.toStdString(), store_.exportText())) {
        QMessageBox::warning(this, DLP::title(), DLP::exportFailed());
    }
}

void DiagnosticsLogWindow::openExportFolder() {
    if (!exportFile_) return;
    // Opens the folder that holds the export, not the file itself. fromLocalFile() makes a file
    // URL and encodes characters such as "#", which would otherwise start a fragment.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(exportFile_->parent_path().string())));
}

}  // namespace corvane

#include "moc_DiagnosticsLogWindow.cpp"
