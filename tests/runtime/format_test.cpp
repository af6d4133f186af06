#include "runtime/format.h"
#include "runtime/text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace {

struct FormatCase {
    double value;
    const char16_t* pattern;
    const char16_t* expected;
};

TEST(Format, Patterns) {
    const FormatCase cases[] = {
        // halves away from zero, on the number's decimal form
        {2.5, u"0", u"3"},
        {-2.5, u"0", u"-3"},
        {0.125, u"0.00", u"0.13"},
        {2.675, u"0.00", u"2.68"},
        {double(2.675f), u"0.00", u"2.67"},
        // a value that rounds to zero has no sign
        {-0.001, u"0.00", u"0.00"},
        {-0.04, u" ####0.0", u" 0.0"},
        {-0.0, u"0.0", u"0.0"},
        {-1e-30, u"0", u"0"},
        {-0.00004, u"##0.00%", u"0.00%"},
        {-0.4, u"#,###", u""},
        {-0.05, u"0.0", u"-0.1"},
        {0.25, u"#.0", u".3"},
        // "0" places pad, "#" places stay empty, extra digits spill left
        {7, u"00", u"07"},
        {103, u"#", u"103"},
        {123456.78, u"####0.00", u"123456.78"},
        {3.5, u"#####0.00", u"3.50"},
        {0, u"#,###", u""},
        {0, u"#########", u""},
        {0, u"###,###,##0", u"0"},
        // grouping
        {1234567, u"###,###,###", u"1,234,567"},
        {-1234567, u"#,###", u"-1,234,567"},
        {999.5, u"#,###", u"1,000"},
        {1e20, u"#,###", u"100,000,000,000,000,000,000"},
        {-50000, u"###,###,##0", u"-50,000"},
        // optional decimals: "#" drops trailing zeros only right of the last "0"
        {0.5, u"#.#0", u".50"},
        {12.3, u"#.#0", u"12.30"},
        {5, u"0.#0", u"5.00"},
        {0.1234, u"###.##%", u"12.34%"},
        {-0.05, u"###.##%", u"-5.%"},
        {0.001, u"###.##%", u".1%"},
        {47.1, u"###.##", u"47.1"},
        // per cent
        {0.1234, u"0.0%", u"12.3%"},
        {0.00125, u"##0.00%", u"0.13%"},
        {0.0525, u"###0.00 %", u"5.25 %"},
        {5.25, u"0.00 \\%", u"5.25 %"},
        // literals stay in place; the minus sign leads
        {0, u"#:", u":"},
        {12, u"#:", u"12:"},
        {0, u"(#)", u"()"},
        {9, u"(#)", u"(9)"},
        {3, u"# 億", u"3 億"},
        {12.5, u" ####0.0", u" 12.5"},
        {-12.5, u" ####0.0", u"- 12.5"},
        {3, u"0 . ", u"3 . "},
        {2026, u"####-", u"2026-"},
        {5, u"00:", u"05:"},
        {12.345, u"0.00)", u"12.35)"},
        {-3, u"       ", u"       "},
        // text places
        {6, u"@@:", u" 6:"},
        {12, u"@@:", u"12:"},
        {123, u"@@:", u"123:"},
        // sections: positive; negative; zero
        {5, u"0.0;(0.0);-", u"5.0"},
        {-5, u"0.0;(0.0);-", u"(5.0)"},
        {0, u"0.0;(0.0);-", u"-"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(rt::Format(c.value, c.pattern), QString::fromUtf16(c.expected))
            << c.value << " with \"" << QString::fromUtf16(c.pattern).toStdString() << '"';
}

struct TextCase {
    double value;
    const char* expected;
};

TEST(Format, StrOfDouble) {
    const TextCase cases[] = {
        {5, " 5"},
        {-2, "-2"},
        {0, " 0"},
        {-0.0, " 0"},
        {0.5, " .5"},
        {-0.25, "-.25"},
        {100, " 100"},
        {0.1 + 0.2, " .3"},
        {2.0 / 3.0, " .666666666666667"},
        {123456789012345, " 123456789012345"},
        {999999999999999.9, " 1E+15"},
        {1e16, " 1E+16"},
        {1e100, " 1E+100"},
        {0.0001, " .0001"},
        {0.00001, " 1E-05"},
        {-1.5e-7, "-1.5E-07"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(rt::Str(c.value).toStdString(), c.expected) << c.value;
    EXPECT_EQ(rt::PrintForm(0.5), " .5 ");
    EXPECT_EQ(rt::PrintForm(-25), "-25 ");
}

TEST(Format, StrOfSingle) {
    const TextCase cases[] = {
        {1.0f / 3.0f, " .3333333"},
        {2.675f, " 2.675"},
        {-0.1f, "-.1"},
        {1234567.0f, " 1234567"},
        {12345678.0f, " 1.234568E+07"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(rt::StrSingle(float(c.value)).toStdString(), c.expected) << c.value;
}

TEST(Format, SingleText) {
    const TextCase cases[] = {
        {12.35f, "12.35"},
        {0.5f, "0.5"},
        {-0.25f, "-0.25"},
        {0.1f, "0.1"},
        {0, "0"},
        {123456.0f, "123456"},
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568E+07"},
        {435123456.0f, "4.351235E+08"},
        {99999999.0f, "1E+08"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {7.5e10f, "7.5E+10"},
        {1582.00048828125f, "1582"}, // seven digits of the exact value, not of a longer text
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(rt::SingleText(float(c.value)).toStdString(), c.expected) << c.value;
}

TEST(Format, DoubleText) {
    const TextCase cases[] = {
        {0.1 + 0.2, "0.3"},
        {-2.5, "-2.5"},
        {1234.5678, "1234.5678"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {1e-5, "1E-05"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(rt::DoubleText(c.value).toStdString(), c.expected) << c.value;
}

// A figure too long for its room: fewer decimals first, then fewer and
// fewer digits times a power of ten, what stands around the number kept;
// each form shorter than the one before.
TEST(Format, ShorterFormsOfAFigure) {
    const struct {
        const char16_t* text;
        std::vector<const char16_t*> forms;
    } cases[] = {
        {u"3000000.00%", {u"3000000.0%", u"3000000%", u"3E+06%"}},
        {u"600000021381960800000000000000000000000",
         {u"6.00000021381961E+38", u"6.0000002138196E+38", u"6.00000021382E+38", u"6.0000002138E+38",
          u"6.000000214E+38", u"6.00000021E+38", u"6.0000002E+38", u"6E+38"}},
        {u"-1,234,567.89 張",
         {u"-1,234,567.9 張", u"-1,234,568 張", u"-1.23E+06 張", u"-1.2E+06 張", u"-1E+06 張"}},
        {u"▲ 0.05", {u"▲ 0.1", u"▲ 0"}},
        {u"-0.04", {u"0.0", u"0"}},
        {u"-", {}},
        {u"inf", {}},
    };
    for (const auto& c : cases) {
        QStringList want;
        for (const char16_t* f : c.forms)
            want << QString::fromUtf16(f);
        EXPECT_EQ(rt::shorterForms(QString::fromUtf16(c.text)), want) << QString::fromUtf16(c.text).toStdString();
    }

    // The first form that fits, else the shortest.
    const auto within = [](int n) { return [n](const QString& t) { return t.size() <= n; }; };
    EXPECT_EQ(rt::fitFigure(QStringLiteral("12.50"), within(5)), QStringLiteral("12.50"));
    EXPECT_EQ(rt::fitFigure(QStringLiteral("3000000.00%"), within(8)), QStringLiteral("3000000%"));
    EXPECT_EQ(rt::fitFigure(QStringLiteral("3000000.00%"), within(7)), QStringLiteral("3E+06%"));
    EXPECT_EQ(rt::fitFigure(QStringLiteral("3000000.00%"), within(2)), QStringLiteral("3E+06%"));
    EXPECT_EQ(rt::fitFigure(QStringLiteral("-"), within(0)), QStringLiteral("-"));
}

// A figure that could not be formed (a value that is no finite number,
// which the number forms write as "inf", "-inf" or "nan") is no figure to
// fit: it is shown as the caller shows a figure it does not have.
TEST(Format, AFigureThatCouldNotBeFormedIsShownAsMissing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const QString noFigure[] = {
        rt::Format(inf, u"0.00"), rt::Format(-inf, u"###,###,###"), rt::Format(nan, u"######"),
        rt::PrintForm(inf) + QStringLiteral("張"), rt::Format(nan, u"##0.00") + u'%',
        QStringLiteral("▲ ") + rt::Format(inf, u"0.#0"), rt::StrSingle(nan), rt::SingleText(-inf),
    };
    const auto any = [](const QString&) { return true; };
    for (const QString& text : noFigure) {
        EXPECT_TRUE(rt::holdsNoFigure(text)) << text.toStdString();
        EXPECT_EQ(rt::fitFigure(text, any), QString()) << text.toStdString();
        EXPECT_EQ(rt::fitFigure(text, any, QStringLiteral("-")), QStringLiteral("-")) << text.toStdString();
    }
    for (const char16_t* figure : {u"12.50", u"-", u"3E+38", u"-1,234,567.89 張", u"0.00 %", u""})
        EXPECT_FALSE(rt::holdsNoFigure(QStringView(figure))) << QString::fromUtf16(figure).toStdString();
}

// PatternWriter gives Format's very text, in the bytes of the file it goes
// to, whatever the value: checked on values at the edges and on many drawn
// at random, in the patterns it writes straight from the digits and in a
// few it leaves to Format.
const char16_t* const kWriterPatterns[] = {
    u"###0.#0", u"###0.0%", u"0.00", u"#.0", u"###", u"00", u"0", u"#.#0", u"0.##", u".00", u"#0#.0",
    u"0%", u"##0.00%", u"0.", u"#,###", u"0.0;(0.0);-", u"# 億", u"@@:", u"",
};

void expectWriterMatchesFormat(double value) {
    static const std::vector<rt::PatternWriter> writers(std::begin(kWriterPatterns), std::end(kWriterPatterns));
    for (std::size_t i = 0; i < writers.size(); ++i) {
        QByteArray out("x,");
        writers[i].append(out, value);
        ASSERT_EQ(out.toStdString(), ("x," + rt::toCp950(rt::Format(value, kWriterPatterns[i]))).toStdString())
            << QString::fromUtf16(kWriterPatterns[i]).toStdString() << " of " << std::setprecision(17) << value;
    }
}

TEST(PatternWriter, GivesFormatsTextAtTheEdges) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {
        // zeros and what rounds to zero, of either sign
        0.0, -0.0, 0.004, -0.004, 0.0049999, -0.00049, 1e-300, -1e-300, 5e-324, -5e-324,
        // halves, away from zero, on the decimal form; and just below them
        0.5, -0.5, 1.5, 2.5, -2.5, 0.05, -0.05, 0.25, 0.125, 2.675, 0.005, 0.0005, 0.00045, 0.00055,
        -0.00055, 0.995, 9.995, -9.995, 99.95, 999.995, 0.9995, 0.44999999999999996, 2.6749999999999998,
        // carries into a new digit
        9.5, 99.5, 999.5, 0.95, 9.96, -99.96, 0.99995,
        // large
        12345678.9, 1e15, 123456789012345680.0, 1e20, -1e20, 1.7976931348623157e308, -1e300,
        2147483647.0, -2147483648.0,
        // what the back-test writes: single prices, shares, ratios and rates
        double(12.35f), double(0.01f), double(1582.00048828125f), double(1525.0f), double(9.875f),
        double(1.5625f), double(-0.1234f), double(0.0625f), double(3333.3333f), 0.1133333333333,
        -0.0125, 1234.0, -56789.0,
        // no figure
        inf, -inf, std::nan(""),
    };
    for (double v : values) {
        expectWriterMatchesFormat(v);
        if (HasFatalFailure())
            return;
    }
}

TEST(PatternWriter, GivesFormatsTextForValuesDrawnAtRandom) {
    std::mt19937_64 rng(20261217);
    std::uniform_int_distribution<int> decimals(0, 6), kind(0, 3);
    std::uniform_int_distribution<int64_t> whole(-2000000000, 2000000000);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 40000; ++i) {
        double v = 0;
        switch (kind(rng)) {
        case 0: { // a short decimal, often ending on a half
            v = double(whole(rng)) / std::pow(10.0, decimals(rng) + 2);
            break;
        }
        case 1: { // a single, as prices are
            float f = 0;
            const uint32_t bits = uint32_t(rng());
            std::memcpy(&f, &bits, sizeof f);
            v = f;
            break;
        }
        case 2: { // any double
            const uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        default: // a rate, a share count
            v = unit(rng) * std::pow(10.0, decimals(rng) - 3);
        }
        expectWriterMatchesFormat(v);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
