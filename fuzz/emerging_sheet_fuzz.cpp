// The emerging-market sheet on any bytes: read, or refused with a failure
// that names it; every line its rows add to the day file reads back as a
// stock line (whose prices the day file's check may still leave out).
#include "datafeed/daily_quote.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString name = QStringLiteral("otc.txt");
    const QByteArray sheet(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const DayJoin j = joinEmergingSheet(QByteArray("1101,x,30,31,29,30.5,1000,10\r\n"), sheet, name);
        for (const QString& line : rt::splitTextLines(rt::fromCp950(j.dayFile)))
            if (!hasStockLineForm(parseQuoteLine(line)))
                __builtin_trap();
    } catch (const rt::Failure& e) {
        if (!e.description().startsWith(name))
            __builtin_trap();
    }
    return 0;
}
