#pragma once
// Whether the texts a person meets under a Polish interface (what a surface
// shows, testing/shown_texts.h; a notice's title and body) read whole in
// Polish. A text fails that
//   - is an English text of the catalogue that has a Polish one of its own,
//   - holds a word that only the English texts use ("All", "Unavailable",
//     "windows"): half of it never went through the table,
//   - puts "--" where a person reads a dash,
//   - counts with a form Polish gives another number ("2 okien", "5 okna",
//     "1 okna": one form, 2–4 and 22–24, and the rest differ), judged by the
//     forms the catalogue's counted texts use after their number.
// Names kept whole in both languages (providers, plans, products) and quoted
// or code parts (a path, a URL, a key's prefix, a console's own button) are
// read past. The catalogue is translations/corvane_pl.ts of the tree; its
// build path is "source_root". Header only, for tests.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "testing/build_paths.h"
#include "testing/polish_lookup_probe.h"

namespace corvane::testing {

class PolishTextsCheck {
public:
    // `keptWhole`: names the surface shows as they are in both languages
    // (the providers on it, a computer's name).
    explicit PolishTextsCheck(const PolishLookupProbe& probe, QStringList keptWhole = {})
        : probe_(probe), keptWhole_(std::move(keptWhole)) {
        // The longest first, so that a name inside another is not cut out of it.
        keptWhole_.removeAll(QString());
        std::sort(keptWhole_.begin(), keptWhole_.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        readCatalogue();
    }

    // The faults of `texts`, one line each.
    QStringList faultsIn(const QStringList& texts) const {
        QStringList faults;
        // Words of texts asked for that the catalogue does not hold.
        for (const QString& source : probe_.askedSources())
            if (!catalogueSources_.contains(source) && !askedSeen_.contains(source)) {
                askedSeen_.insert(source);
                for (const QString& w : words(source)) askedWords_.insert(w);
            }
        const QSet<QString>& asked = askedWords_;
        for (QString text : texts) {
            text = text.trimmed();
            if (text.isEmpty()) continue;
            const QString quoted = QStringLiteral("\"") + text.left(160) + QStringLiteral("\"");
            if (englishWithPolish_.contains(text)) {
                faults << QStringLiteral("in English: ") + quoted;
                continue;
            }
            if (text.contains(QLatin1String("--")) && !text.contains(QLatin1String("---"))) faults << QStringLiteral("\"--\" for a dash: ") + quoted;
            QStringList english;
            for (const QString& word : words(text))
                if (isEnglishOnly(word, asked)) english << word;
            english.removeDuplicates();
            if (!english.isEmpty())
                faults << QStringLiteral("English words (%1) in: ").arg(english.join(QStringLiteral(", "))) + quoted;
            faults << countFaults(text, quoted);
        }
        faults.removeDuplicates();
        return faults;
    }

    // Every lookup the probe could not answer or that asked for a counted
    // text without its count.
    QStringList lookupFaults() const {
        QStringList faults;
        for (const QString& lookup : probe_.unanswered()) faults << QStringLiteral("no Polish text: ") + lookup;
        for (const QString& lookup : probe_.uncounted())
            faults << QStringLiteral("a count text asked for without its count: ") + lookup;
        return faults;
    }

    // One of Polish's three forms for `n`: 0 one, 1 two to four, 2 the rest.
    static int formOf(long long n) {
        if (n == 1) return 0;
        if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return 1;
        return 2;
    }

private:
    // Parts read past: quoted and code parts, paths, URLs, addresses,
    // placeholders, key prefixes; names kept whole.
    QString readable(QString text) const {
        static const QRegularExpression parts(QStringLiteral(
            "'[^']*'|`[^`]*`|\\$\\{[^}]*\\}|\\S*[/@\\\\]\\S*|\\S+\\.(com|ai|net|org|io|local|json|md|cpp)\\b\\S*|"
            "\\b[a-z]+(-[a-z]+)*-(?=\\s|$|[.,;)])|\\b\\w*_\\w*\\b|%[A-Za-z@0-9]+"));
        text.replace(parts, QStringLiteral(" "));
        for (const QString& name : keptWhole_) text.replace(name, QStringLiteral(" "));
        return text;
    }

    QStringList words(const QString& text) const {
        static const QRegularExpression word(QStringLiteral("[^\\W\\d_]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        QStringList out;
        auto it = word.globalMatch(readable(text));
        while (it.hasNext()) out << it.next().captured().toLower();
        return out;
    }

    bool isEnglishOnly(const QString& word, const QSet<QString>& asked) const {
        if (polishWords_.contains(word) || sameInBoth().contains(word)) return false;
        return englishWords_.contains(word) || asked.contains(word);
    }

    // Words that read the same in Polish texts, where no catalogue text
    // happens to use them: units, marks and product words.
    static const QSet<QString>& sameInBoth() {
        // "provider" stands in the Polish texts the notification categories
        // were given in.
        static const QSet<QString> same = {
            QStringLiteral("ok"),  QStringLiteral("usd"),      QStringLiteral("eur"),       QStringLiteral("pln"),
            QStringLiteral("gbp"), QStringLiteral("pl"),       QStringLiteral("en"),        QStringLiteral("beta"),
            QStringLiteral("api"), QStringLiteral("provider"), QStringLiteral("providera"),
            // The compact durations' unit letters ("↺ 2h 5m", "3d").
            QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("d"),
        };
        return same;
    }

    QStringList countFaults(const QString& text, const QString& quoted) const {
        static const QRegularExpression counted(
            QStringLiteral("(?<![\\d.,:/\\x{00a0}\\x{202f}])(\\d{1,6})(?![\\d.,:/])[ \\x{00a0}]+([^\\W\\d_]+)"),
            QRegularExpression::UseUnicodePropertiesOption);
        QStringList faults;
        auto it = counted.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const auto forms = countWords_.find(m.captured(2).toLower());
            if (forms == countWords_.end()) continue;
            if (!forms->second.count(formOf(m.captured(1).toLongLong())))
                faults << QStringLiteral("\"%1\" does not count %2: ").arg(m.captured(2), m.captured(1)) + quoted;
        }
        return faults;
    }

    void readCatalogue() {
        QFile file(QString::fromUtf8(buildPath("source_root")) + QStringLiteral("/translations/corvane_pl.ts"));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no catalogue at " << file.fileName().toStdString();
            return;
        }
        QXmlStreamReader xml(&file);
        QString source;
        QStringList sources, translations;
        static const QRegularExpression afterCount(QStringLiteral("%n[ \\x{00a0}]+([^\\W\\d_]+)"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                sources << source;
            } else if (xml.name() == QLatin1String("translation")) {
                QStringList forms;
                QString single;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isCharacters()) single += xml.text();
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                        forms << xml.readElementText();
                    if (xml.isEndElement() && xml.name() == QLatin1String("translation")) break;
                }
                if (forms.isEmpty()) forms << single;
                translations << forms;
                if (forms.size() == 1 && !forms[0].trimmed().isEmpty() && forms[0] != source)
                    englishWithPolish_.insert(source);
                if (forms.size() == 3)
                    for (int i = 0; i < 3; ++i)
                        if (const auto m = afterCount.match(forms[i]); m.hasMatch())
                            countWords_[m.captured(1).toLower()].insert(i);
            }
        }
        // A word both languages' texts use ("limit", "token", "Claude") is no
        // sign of English; nor is a whole text that is also a Polish one.
        for (const QString& t : translations)
            for (const QString& w : words(t)) polishWords_.insert(w);
        for (const QString& s : sources) {
            catalogueSources_.insert(s);
            for (const QString& w : words(s)) englishWords_.insert(w);
        }
        for (const QString& t : translations) englishWithPolish_.remove(t);
    }

    const PolishLookupProbe& probe_;
    QStringList keptWhole_;
    QSet<QString> englishWithPolish_;
    QSet<QString> polishWords_;
    QSet<QString> englishWords_;
    QSet<QString> catalogueSources_;
    mutable QSet<QString> askedSeen_;
    mutable QSet<QString> askedWords_;
    std::map<QString, std::set<int>> countWords_;
};

}  // namespace corvane::testing
