#pragma once
// Colours the connection sheets name in their view models; the views turn
// them into palette colours.

namespace corvane {

struct ConnectTint {
    enum class Color { orange, green, red, secondary, accent, systemYellow, systemGreen, systemRed, quaternary };
    Color color = Color::secondary;
    double opacity = 1;
    bool operator==(const ConnectTint&) const = default;
};

}  // namespace corvane
