// The day-file reader on any bytes, as the tail of a file large enough to
// be checked whole: the check, the last-line and stock-count readings and
// every line's reading tell what they find and never fail (a failure
// escaping here ends the run as a crash), and no line read as a stock has
// figures that cannot be a day's trading.
#include "datafeed/daily_quote.h"
#include "runtime/text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray tail(reinterpret_cast<const char*>(data), qsizetype(size));
    // A blank head (it carries nothing) past the size of a whole day file.
    checkDailyQuoteFile(QByteArray(kDayFileMinBytes, ' ') + "\r\n" + tail);
    cutLastLine(tail);
    const QStringList lines = rt::splitTextLines(rt::fromCp950(tail));
    countDayFile(lines, &lines);
    for (const QString& l : lines) {
        QuoteLine q;
        if (parseQuoteLine(l, &q) != LineFault::None)
            continue;
        const BarRecord b = quoteBar(q, 105, 4, 29);
        const float open = b.Open, high = b.High, low = b.Low, close = b.Close, volume = b.Volume, trades = b.Trades;
        if (open < 0 || high < 0 || low < 0 || close < 0 || volume < 0 || trades < 0)
            __builtin_trap();
        for (const float v : {open, high, low, close, volume, trades})
            if (!(v <= kLargestDayFigure))
                __builtin_trap();
        if (volume > 0 && !(high > 0 && low > 0))
            __builtin_trap();
        if (high > 0 && low > 0 && !(low <= open && open <= high && low <= close && close <= high))
            __builtin_trap();
    }
    return 0;
}
