#pragma once
// The texts a widget tree paints, in paint order: what a person reads of
// widgets that draw their own text (the tray popup, the desktop widget) as
// well as of labels. Header only, for tests and the test host.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <climits>
#include <functional>

namespace corvane::testing {

// A device that draws nothing and hands each text run painted on it, with
// the painter's transform then, to `onText`.
class TextCapture final : public QPaintDevice {
public:
    using OnText = std::function<void(const QPointF&, const QTextItem&, const QTransform&, QPainter*)>;
    TextCapture(QSize size, OnText onText) : size_(size) { engine_.onText = std::move(onText); }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            if (onText) onText(p, item, state->transform(), painter());
        }
        Type type() const override { return QPaintEngine::User; }
        OnText onText;
    };
    QSize size_;
    mutable Engine engine_;
};

inline QStringList paintedTexts(QWidget* root) {
    QStringList texts;
    TextCapture device(root->size(), [&texts](const QPointF&, const QTextItem& item, const QTransform&, QPainter*) {
        texts << item.text();
    });
    root->render(&device);
    return texts;
}

}  // namespace corvane::testing
