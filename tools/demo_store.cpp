// Makes the demo program folder: the listed and OTC stocks under their real
// codes and names (tools/data/tw-stock-codes.csv), with synthetic bars.
#include "support/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

// code,name,market,industry,listed; the market "上市..." or "上櫃".
std::vector<StockSpec> readStockCodes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::vector<StockSpec> specs;
    f.readLine(); // the header
    while (!f.atEnd()) {
        const QStringList fields = QString::fromUtf8(f.readLine()).trimmed().split(u',');
        if (fields.size() < 3 || fields[0].isEmpty())
            continue;
        const uint8_t market = fields[2].startsWith(QStringLiteral("上市"))   ? 1
                               : fields[2].startsWith(QStringLiteral("上櫃")) ? 2
                                                                               : 0;
        // A made-up capital, steady for a code.
        const float capital = float(qHash(fields[0]) % 3000 + 10) / 10.0f;
        specs.push_back({fields[0], fields[1], capital, market});
    }
    return specs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lunvara-demo-store FOLDER [STOCK-CODES.csv]\n");
        return 2;
    }
    const QString codes = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LUNVARA_STOCK_CODES);
    std::vector<StockSpec> specs = readStockCodes(codes);
    if (specs.empty()) {
        std::fprintf(stderr, "no stock codes in %s\n", qPrintable(codes));
        return 1;
    }
    std::printf("writing the demo store (%zu stocks, synthetic bars) to %s\n", specs.size(), argv[1]);
    std::fflush(stdout);
    generateStoreOf(QString::fromLocal8Bit(argv[1]), std::move(specs), 480, 1151212, [](int done, int count) {
        if (done % 200 == 0 || done == count) {
            std::printf("  %d / %d\n", done, count);
            std::fflush(stdout);
        }
    });
    // The screening window's condition list, as the data server would serve it.
    const QString ini = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/INI");
    QDir().mkpath(ini);
    QFile::remove(ini + QStringLiteral("/Find60.ini"));
    QFile::copy(QStringLiteral(LUNVARA_FIXTURES "/Find60.ini"), ini + QStringLiteral("/Find60.ini"));
    std::printf("demo store written to %s\n", argv[1]);
    return 0;
}
