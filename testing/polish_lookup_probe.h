#pragma once
// The Polish table, installed so that it also records what it cannot answer.
// A text asked for under another context than the one the table files it
// under (a class's own tr() instead of the sheet's) shows in English; a test
// draws a screen under the probe and expects nothing unanswered. It also
// keeps every English text asked for, and names a count text asked for
// without its count (so Polish cannot choose among its three forms).

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <QTranslator>
#include <cstring>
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
        if (!isQtsOwn(context) && source) {
            const QString lookup = QStringLiteral("%1 / %2").arg(QString::fromUtf8(context), QString::fromUtf8(source));
            // A counted text asked for without its count: "%n" stays as it
            // is, or the table gives one form for every number.
            const QString one = polish_.translate(context, source, disambiguation, 1);
            const QString five = polish_.translate(context, source, disambiguation, 5);
            const bool counted = std::strstr(source, "%n") || (!one.isEmpty() && !five.isEmpty() && one != five);
            std::lock_guard lock(mutex_);
            contexts_ << QString::fromUtf8(context);
            sources_.insert(QString::fromUtf8(source));
            if (text.isEmpty()) unanswered_ << lookup;
            if (counted && n < 0) uncounted_ << lookup;
        }
        return text;
    }

    // "context / source" of every lookup the table had no text for.
    QStringList unanswered() const { return distinct(unanswered_); }
    // Every context something was asked under (so a test knows it drew texts).
    QStringList askedContexts() const { return distinct(contexts_); }
    // Every English text asked for.
    QStringList askedSources() const {
        std::lock_guard lock(mutex_);
        return QStringList(sources_.begin(), sources_.end());
    }
    // "context / source" of every counted text asked for without its count.
    QStringList uncounted() const { return distinct(uncounted_); }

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
    mutable QSet<QString> sources_;
    mutable QStringList uncounted_;
};

}  // namespace corvane::testing
