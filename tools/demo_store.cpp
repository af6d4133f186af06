// Makes the demo program folder: the listed and OTC stocks under their real
// codes and names (tools/data/tw-stock-codes.csv), with synthetic bars, and
// a sector list made from their industries.
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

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
// line holding the codes from its prefix up to the next line's. Each industry
// names one line, the prefix where it has the most stocks (the largest
// pairs first); a prefix left without a name joins the line before it.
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
    struct Pair {
        int stocks;
        QString prefix, industry;
    };
    std::vector<Pair> pairs;
    for (const auto& [prefix, counts] : industries)
        for (const auto& [industry, stocks] : counts)
            pairs.push_back({stocks, prefix, industry});
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.stocks != b.stocks ? a.stocks > b.stocks : std::tie(a.prefix, a.industry) < std::tie(b.prefix, b.industry);
    });
    std::map<QString, QString> named; // prefix -> industry
    QSet<QString> used;
    for (const Pair& p : pairs)
        if (!named.count(p.prefix) && !used.contains(p.industry)) {
            named[p.prefix] = p.industry;
            used.insert(p.industry);
        }
    QStringList lines{QStringLiteral("市場-上市"), QStringLiteral("市場-上櫃")};
    // The first line starts at the first prefix, named or not.
    QString start = industries.empty() ? QString() : industries.begin()->first;
    for (const auto& [prefix, industry] : named) {
        lines << (start.isEmpty() ? prefix : start) + industry;
        start.clear();
    }
    return lines;
}

// The usage, for "--help" and for a command line that is not understood.
const char* const kUsage =
    "usage: lunvara-demo-store FOLDER [STOCK-CODES.csv]\n"
    "\n"
    "Writes a demo program folder into FOLDER: the listed and OTC stocks under\n"
    "their real codes and names with synthetic daily, weekly and monthly bars\n"
    "(about 220 MB), the condition list and the sector list. FOLDER must be\n"
    "new, empty, or a program folder already (holding info.orv or KD), which\n"
    "is then written over. Start the program on it with LUNVARA_HOME=FOLDER.\n"
    "\n"
    "  -h, --help   show this text\n";

// Why the tool will not write into `folder` ("" when it may): it is a file,
// or a folder holding other things than a program folder.
QString refusedFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists())
        return QString();
    if (!info.isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(folder);
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QString();
    // A program folder holds the stock list or the daily bars (a demo
    // store cut short holds the bar folders first).
    SetPaths(folder);
    if (rt::fileExists(gInfoFile) || rt::dirExists(barFolder(1)))
        return QString();
    return QStringLiteral("%1 is not empty and is not a program folder (it holds neither info.orv nor KD); "
                          "choose a new or empty folder")
        .arg(folder);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (const QString& a : args)
        if (a.startsWith(u'-')) {
            std::fprintf(stderr, "lunvara-demo-store: unknown option %s\n\n%s", qPrintable(a), kUsage);
            return 2;
        }
    if (args.isEmpty() || args.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString folder = args[0];
    if (const QString why = refusedFolder(folder); !why.isEmpty()) {
        std::fprintf(stderr, "lunvara-demo-store: %s\n", qPrintable(why));
        return 1;
    }
    const QString codes = args.size() > 1 ? args[1] : QStringLiteral(LUNVARA_STOCK_CODES);
    std::vector<StockSpec> specs = readStockCodes(codes);
    if (specs.empty()) {
        std::fprintf(stderr, "no stock codes in %s\n", qPrintable(codes));
        return 1;
    }
    std::printf("writing the demo store (%zu stocks, synthetic bars) to %s\n", specs.size(), qPrintable(folder));
    std::fflush(stdout);
    generateStoreOf(folder, std::move(specs), 480, 1151212, [](int done, int count) {
        if (done % 200 == 0 || done == count) {
            std::printf("  %d / %d\n", done, count);
            std::fflush(stdout);
        }
    });
    // The screening window's condition list, as the data server would serve it.
    const QString ini = folder + QStringLiteral("/INI");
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
    std::printf("demo store written to %s\n", qPrintable(folder));
    return 0;
}
