// One chip-data report reader (the tag is LUNVARA_FUZZ_TAG) on any bytes:
// the report is read, or refused with a failure that names it; what is
// read reads again from its text as the merge reads it.
#include "datafeed/chip_reports.h"
#include "runtime/error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr ChipTag tag = ChipTag::LUNVARA_FUZZ_TAG;
    // The date of the seeds: a report of another date is refused early.
    const QDate date(2016, 4, 29);
    const QString name = QStringLiteral("1050429-") + chipTagName(tag);
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const ChipReading r = parseChipReport(tag, raw, date, name);
        checkChipText(tag, r.lines, date, name);
        if (tag == ChipTag::T31)
            listedTotalLine(r.lines);
        if (tag == ChipTag::T21)
            otcTotalLine(r.lines);
    } catch (const rt::Failure& e) {
        // A refused report is named; a bare failure tells the user nothing.
        if (!e.description().startsWith(name))
            __builtin_trap();
    }
    return 0;
}
