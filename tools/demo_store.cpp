// Makes the demo program folder: a synthetic store of about 2,000 stocks.
#include "support/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lunvara-demo-store FOLDER [STOCKS]\n");
        return 2;
    }
    const int stocks = argc > 2 ? std::atoi(argv[2]) : 2000;
    generateStore(QString::fromLocal8Bit(argv[1]), stocks);
    // The screening window's condition list, as the data server would serve it.
    const QString ini = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/INI");
    QDir().mkpath(ini);
    QFile::remove(ini + QStringLiteral("/Find60.ini"));
    QFile::copy(QStringLiteral(LUNVARA_FIXTURES "/Find60.ini"), ini + QStringLiteral("/Find60.ini"));
    std::printf("demo store written to %s\n", argv[1]);
    return 0;
}
