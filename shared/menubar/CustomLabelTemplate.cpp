/*
 * Expands a label template by plain text replacement. The figures are turned into text first, then
 * one pass per placeholder rewrites a copy of the template, so whatever matches no placeholder is
 * left as it was.
 */
#include "shared/menubar/CustomLabelTemplate.h"

#include <QLocale>

#include <utility>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"

namespace corvane {

namespace {

// Replaces each occurrence in place, building the result from left to right. The search goes on
// after the placeholder in the old text, so an inserted value is not searched again in the same
// call. The placeholder must not be empty, or the search would never advance.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + placeholder.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// At most two fraction digits, no grouping, a point; NaN and infinities give 0.
std::string decimal(double value) { return CurrencyFX::formatNumber(value, 2, QLocale::c()); }

}  // namespace

std::string renderCustomTemplate(const std::string& text, const TemplateContext& context) {
    const std::string pct = shownPercentText(context.pctRatio).toStdString();

    std::string out = text;
    // Has to come before the table: with "${pct}" replaced first, the typed "%" would remain
    // behind a text that already ends in one.
    replaceAll(out, "${pct}%", pct);
    // A missing day count is written as "--", while 0 days still reads "0".
    const std::pair<const char*, std::string> replacements[] = {
        {"${slug}", context.slug},
        {"${window}", context.window},
        {"${pct}", pct},
        {"${current}", decimal(context.current)},
        {"${limit}", decimal(context.limit)},
        {"${remaining}", decimal(context.remaining)},
        {"${days_left}", context.daysLeft ? std::to_string(*context.daysLeft) : std::string("--")},
    };
    for (const auto& [placeholder, value] : replacements) replaceAll(out, placeholder, value);
    return out;
}

}  // namespace corvane
