#pragma once
// What the six pages of the first-run sheet say, block by block, and how the
// sheet steps between them. The sheet only lays these blocks out.

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane::onboarding {

inline constexpr int kPageCount = 6;

// Back never goes below the first page; next never past the last.
int stepBack(int step);
int stepNext(int step);
bool isLastStep(int step);
// "Step 1 of 6" … "Step 6 of 6" (out-of-range steps show the welcome page's).
QString stepLine(int step);
QString forwardTitle(int step);

enum class BlockKind { title, paragraph, sectionLabel, bullet, note, quote, cards, phoneCard };
enum class TextStyle { body, callout, caption };

struct OptionCard {
    QString symbol;
    QString title;
    QString body;
    QString examples;
    friend bool operator==(const OptionCard&, const OptionCard&) = default;
};

struct Block {
    BlockKind kind;
    QString text;
    TextStyle style = TextStyle::body;
    bool secondary = false;
    std::vector<OptionCard> cards;
    friend bool operator==(const Block&, const Block&) = default;
};

// The things the privacy and beta pages name that depend on where and how
// the program runs.
struct PageFacts {
    QString dataFolder;        // where the parsed numbers are kept
    QStringList exampleHosts;  // two provider billing hosts
    QString crashReportService;  // empty: crash reports are not configured
    QString feedbackAddress;     // empty: none configured
    bool trayHost = true;        // the desktop shows the tray icon
};

struct Page {
    int spacing = 14;
    std::vector<Block> blocks;
    friend bool operator==(const Page&, const Page&) = default;
};

// Any step outside 1…5 gives the welcome page.
Page page(int step, const PageFacts& facts);

}  // namespace corvane::onboarding
