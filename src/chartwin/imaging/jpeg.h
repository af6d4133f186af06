#pragma once
// The chart as a baseline JPEG: three YCbCr channels with the chroma
// subsampled, through Qt's image writer.
#include <QByteArray>
#include <QImage>

namespace imaging {

// The ".jpg" file at `quality` (0..100; the chart is saved at 90). Raises
// rt::Failure "IJL ERROR: [n] - Failed to save to JPG" when the encoder
// refuses the image; the caller shows it under kJpegErrorTitle.
QByteArray jpegBytes(const QImage& image, int quality);

inline constexpr const char* kJpegErrorTitle = "Intel(R) JPEG Library";

} // namespace imaging
