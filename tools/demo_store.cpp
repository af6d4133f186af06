// Makes the demo program folder: the listed and OTC stocks under their real
// codes and names (tools/data/tw-stock-codes.csv), with synthetic bars, and
// a sector list made from their industries.
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <cstdio>
#include <map>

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

// The sector list "group.ini" as the data server serves it: the two market
// lines, then one line per run of code prefixes, "<two digits><name>", each
// line holding the codes from its prefix up to the next line's. A prefix is
// named after the industry most of its stocks are in; neighbouring prefixes
// of one industry share a line.
QStringList sectorLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::map<QString, std::map<QString, int>> industries; // prefix -> industry -> stocks
    f.readLine();
    while (!f.atEnd()) {
        const QStringList fields = QString::fromUtf8(f.readLine()).trimmed().split(u',');
        if (fields.size() < 4 || fields[0].size() < 2)
            continue;
        const QString prefix = fields[0].left(2);
        const QString industry = prefix == QStringLiteral("00") ? QStringLiteral("ETF")
                                 : fields[3].isEmpty()           ? QStringLiteral("其他")
                                                                 : fields[3];
        ++industries[prefix][industry];
    }
    QStringList lines{QStringLiteral("市場-上市"), QStringLiteral("市場-上櫃")};
    QString last;
    for (const auto& [prefix, counts] : industries) {
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most->first == last)
            continue;
        last = most->first;
        lines << prefix + last;
    }
    return lines;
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
    // The sector list, so the watch groups' sectors and the sector
    // comparison work without a data server.
    const QStringList sectors = sectorLines(codes);
    try {
        rt::writeTextLines(ini + QStringLiteral("/group.ini"), sectors);
    } catch (const rt::Failure& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("sector list INI/group.ini written (%lld lines)\n", qlonglong(sectors.size()));
    std::printf("demo store written to %s\n", argv[1]);
    return 0;
}
