/*
 * Encodes a link with libqrencode into a grid of modules that already includes the quiet zone, and
 * paints that grid as a square image.
 */
#include "platform/qt/kit/qr_code.h"

#include <cmath>
#include <memory>
#include <vector>

#include <qrencode.h>

namespace corvane::platform {

namespace {

constexpr int kQuietZone = 4;
// Beyond this the image would be absurd for any link we show.
constexpr double kMaximumSide = 16384;

struct Modules {
    int side = 0;  // with the quiet zone
    std::vector<bool> dark;
};

// None when the library returns no code, as for a link too long to fit. Version 0 lets it pick the
// smallest size that fits; the low bit of each output byte is the module's colour. A code 21 wide
// gives side 29.
std::optional<Modules> encode(const QUrl& link) {
    const QByteArray message = link.toString(QUrl::FullyEncoded).toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(message.size()), reinterpret_cast<const unsigned char*>(message.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    Modules m;
    m.side = code->width + 2 * kQuietZone;
    m.dark.assign(std::size_t(m.side) * m.side, false);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            m.dark[std::size_t(y + kQuietZone) * m.side + (x + kQuietZone)] = code->data[y * code->width + x] & 1;
    return m;
}

}  // namespace

int CorvaneQRCodeGenerator::moduleCount(const QUrl& link) {
    auto modules = encode(link);
    return modules ? modules->side : 0;
}

std::optional<QImage> CorvaneQRCodeGenerator::image(const QUrl& link, double scale) {
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0)) return std::nullopt;
    auto modules = encode(link);
    if (!modules) return std::nullopt;
    const double extent = std::ceil(modules->side * scale);
    // Checked before the conversion to int, which an infinite or huge extent would overflow.
    if (!(extent <= kMaximumSide)) return std::nullopt;
    const int pixels = int(extent);
    QImage out(pixels, pixels, QImage::Format_RGB32);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    for (int y = 0; y < pixels; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Side 29 at scale 2.5 gives 73 pixels; the last, 72, maps to module 28. The minimum
        // guards against rounding past the edge.
        const int my = std::min(modules->side - 1, int(y / scale));
        for (int x = 0; x < pixels; ++x) {
            const int mx = std::min(modules->side - 1, int(x / scale));
            row[x] = modules->dark[std::size_t(my) * modules->side + mx] ? black : white;
        }
    }
    return out;
}

}  // namespace corvane::platform
