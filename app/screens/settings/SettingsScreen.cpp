#include "app/screens/settings/SettingsScreen.h"

#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/screens/settings/SyncSharePanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {
QString text(const char* english) { return QCoreApplication::translate("SettingsScreen", english); }

QLabel* sectionHeading(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}
}  // namespace

// Until the settings pages come, the section holds what is built of them:
// the pairing panel and the diagnostics log.
QWidget* makeSettingsScreen(const ScreenServices& services, QWidget* parent) {
    if (!services.syncDaemon || !services.diagnosticsLog) return nullptr;  // the placeholder
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("settings-screen"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    column->addWidget(sectionHeading(text("Connection & sharing"), content));
    column->addWidget(new SyncSharePanel(*services.syncDaemon, content));

    column->addSpacing(12);
    column->addWidget(sectionHeading(text("Privacy & visibility"), content));
    auto* row = new QHBoxLayout;
    auto* open = new QPushButton(text("Diagnostics log…"), content);
    open->setObjectName(QStringLiteral("settings-open-diagnostics-log"));
    DiagnosticsLogStore* store = services.diagnosticsLog;
    QObject::connect(open, &QPushButton::clicked, content, [store, content] {
        auto* window = new DiagnosticsLogWindow(*store, content->window());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->open();
    });
    row->addWidget(open);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

}  // namespace corvane
