#pragma once
// A QApplication per test and a widget rendered into an image for pixel
// checks.

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace kit_test {

struct App {
    int argc = 1;
    char name[24] = "kit_widgets_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    // What a case left to be deleted later goes while its application is
    // there: the next case in the process would otherwise find it unreachable.
    ~App() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

inline QImage rendered(QWidget& widget, QColor background = Qt::white) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Sum of channel differences.
inline int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A colour drawn over white, as it lands in the image.
inline QColor overWhite(QColor c) {
    const double a = c.alphaF();
    auto mix = [a](int v) { return int(std::lround(v * a + 255 * (1 - a))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

}  // namespace kit_test
