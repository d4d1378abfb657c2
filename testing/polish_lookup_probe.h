#pragma once
// The Polish table, installed so that it also records what it cannot answer.
// A text asked for under another context than the one the table files it
// under (a class's own tr() instead of the sheet's) shows in English; a test
// draws a screen under the probe and expects nothing unanswered.

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>
#include <mutex>

namespace corvane::testing {

class PolishLookupProbe : public QTranslator {
public:
    PolishLookupProbe() {
        loaded_ = polish_.load(QStringLiteral(":/i18n/corvane_pl.qm"));
        if (loaded_) QCoreApplication::installTranslator(this);
    }
    ~PolishLookupProbe() override { QCoreApplication::removeTranslator(this); }
    PolishLookupProbe(const PolishLookupProbe&) = delete;
    PolishLookupProbe& operator=(const PolishLookupProbe&) = delete;

    bool loaded() const { return loaded_; }
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString text = polish_.translate(context, source, disambiguation, n);
        if (!isQtsOwn(context)) {
            std::lock_guard lock(mutex_);
            contexts_ << QString::fromUtf8(context);
            if (text.isEmpty())
                unanswered_ << QStringLiteral("%1 / %2").arg(QString::fromUtf8(context), QString::fromUtf8(source));
        }
        return text;
    }

    // "context / source" of every lookup the table had no text for.
    QStringList unanswered() const { return distinct(unanswered_); }
    // Every context something was asked under (so a test knows it drew texts).
    QStringList askedContexts() const { return distinct(contexts_); }

private:
    QStringList distinct(const QStringList& recorded) const {
        std::lock_guard lock(mutex_);
        QStringList list = recorded;
        list.removeDuplicates();
        return list;
    }

    // Qt's own widgets ask under their class names (QDialogButtonBox,
    // QPlatformTheme...); those texts are Qt's, not ours.
    static bool isQtsOwn(const char* context) {
        return context && context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z';
    }

    QTranslator polish_;
    bool loaded_ = false;
    mutable std::mutex mutex_;
    mutable QStringList unanswered_;
    mutable QStringList contexts_;
};

}  // namespace corvane::testing
