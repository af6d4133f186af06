// Saving the chart as a GIF at 1920 x 1080 with our LZW encoder, beside
// Qt's PNG writer on the same picture (the floor).
//   Goal: within 3x the floor ("ratio") and under 150 ms.
#include "chartwin/imaging/gif.h"
#include "support/measured.h"
#include "support/smoke.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// A chart-like picture: dark background, grid, candles, lines and text.
QImage chartPicture() {
    QImage img(1920, 1080, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(QColor(0x25, 0x25, 0x25));
    for (int y = 40; y < 1080; y += 60)
        p.drawLine(0, y, 1920, y);
    std::mt19937 rng(11);
    double price = 540;
    for (int i = 0; i < 180; ++i) {
        const double open = price, close = price + double(int(rng() % 41) - 20);
        const int x = 80 + i * 10;
        const QColor c = close >= open ? Qt::red : Qt::green;
        p.setPen(c);
        p.drawLine(x + 3, int(std::min(open, close)) - int(rng() % 15), x + 3, int(std::max(open, close)) + int(rng() % 15));
        p.fillRect(x, int(std::min(open, close)), 7, std::max(1, int(std::abs(close - open))), c);
        p.fillRect(x, 1000 - int(rng() % 120), 7, 1000, Qt::yellow);
        price = std::clamp(close, 200.0, 700.0);
    }
    p.setPen(Qt::white);
    for (int y = 20; y < 1080; y += 120)
        p.drawText(10, y, QStringLiteral("2330 台積電  開 512.00 高 518.00 低 509.00 收 515.00"));
    return img;
}

void BM_GifBesidePng(benchmark::State& st) {
    const QImage img = chartPicture();
    measured(
        st,
        [&] {
            return secondsOf([&] {
                QByteArray out;
                QBuffer buffer(&out);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter(&buffer, "png").write(img);
                benchmark::DoNotOptimize(out);
            });
        },
        [&] { benchmark::DoNotOptimize(imaging::gifBytes(img)); });
}
BENCHMARK(BM_GifBesidePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(10));

} // namespace
