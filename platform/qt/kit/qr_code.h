#pragma once
// QR codes of links (the pairing link), error correction level M, black
// modules on white with the standard four-module quiet zone, scaled
// nearest-neighbour so every module stays crisp.

#include <optional>

#include <QImage>
#include <QUrl>

namespace corvane::platform {

struct CorvaneQRCodeGenerator {
    // Modules across, quiet zone included, of the code for `link`; 0 when
    // the link cannot be encoded.
    static int moduleCount(const QUrl& link);
    // None for a scale that is not above 0 or a link that cannot be encoded;
    // otherwise ceil(moduleCount × scale) pixels square.
    static std::optional<QImage> image(const QUrl& link, double scale);
};

}  // namespace corvane::platform
