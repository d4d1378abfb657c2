#pragma once
// A provider's credit balance as a person reads it. Credits are a count the
// provider keeps ("5.39 credits"), not money: they are never shown with a
// currency nor added to an amount of money.

#include <optional>
#include <string>

#include <QLocale>
#include <QString>

namespace corvane::credits_text {

// The balance as the provider wrote it ("5.39"), read as a finite decimal
// number in the C locale; none for anything else.
std::optional<double> amount(const std::optional<std::string>& balance);

// "5.39 credits", "38 credits", "1 credit" in the locale's digits, with two
// fraction digits unless the balance is whole; none when the balance does
// not read as a number.
std::optional<QString> text(const std::optional<std::string>& balance, const QLocale& locale = QLocale());

}  // namespace corvane::credits_text
