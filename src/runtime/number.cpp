#include "runtime/number.h"
#include "runtime/error.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace rt {

namespace {
// Length of the number at the start of s (after blanks), 0 when none.
// Writes the plain ASCII digits into out.
qsizetype scanNumber(QStringView s, qsizetype i, std::string& out) {
    const qsizetype start = i;
    auto at = [&](qsizetype k) -> QChar { return k < s.size() ? s[k] : QChar(u'\0'); };
    if (at(i) == u'+' || at(i) == u'-') {
        out += char(at(i).unicode());
        ++i;
    }
    bool digits = false;
    while (at(i).isDigit() && at(i).unicode() < 128) {
        out += char(at(i).unicode());
        ++i;
        digits = true;
    }
    if (at(i) == u'.') {
        out += '.';
        ++i;
        while (at(i).isDigit() && at(i).unicode() < 128) {
            out += char(at(i).unicode());
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (at(i) == u'E' || at(i) == u'e' || at(i) == u'D' || at(i) == u'd') {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (at(j) == u'+' || at(j) == u'-') {
            exp += char(at(j).unicode());
            ++j;
        }
        if (at(j).isDigit() && at(j).unicode() < 128) {
            while (at(j).isDigit() && at(j).unicode() < 128) {
                exp += char(at(j).unicode());
                ++j;
            }
            out += exp;
            i = j;
        }
    }
    return i - start;
}
// The value of a hexadecimal digit, -1 for any other character. Only the
// ASCII digits count: another script's digit is no figure of the number
// (its code minus '0' would be a value nobody wrote).
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

std::optional<double> finiteVal(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i + 1 < text.size() && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h')) {
        qint64 v = 0;
        for (qsizetype k = i + 2; k < text.size(); ++k) {
            const int d = hexDigit(text[k]);
            if (d < 0)
                break;
            if (v > (INT64_MAX - d) / 16)
                return std::nullopt;
            v = v * 16 + d;
        }
        return double(v);
    }
    std::string num;
    if (scanNumber(text, i, num) == 0)
        return 0.0;
    double v = std::strtod(num.c_str(), nullptr);
    if (std::isinf(v))
        return std::nullopt;
    return v;
}

double Val(QStringView text) {
    const std::optional<double> v = finiteVal(text);
    if (!v)
        raise(ErrOverflow);
    return *v;
}

bool startsWithNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i + 2 < text.size() && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h'))
        return hexDigit(text[i + 2]) >= 0;
    std::string num;
    return scanNumber(text, i, num) > 0;
}

namespace {
// Whether the whole text (outer blanks allowed) is one number, whose plain
// ASCII form goes into num.
bool wholeNumber(QStringView text, std::string& num) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    qsizetype n = scanNumber(text, i, num);
    if (n == 0)
        return false;
    i += n;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i == text.size();
}
} // namespace

bool isNumeric(QStringView text) {
    std::string num;
    return wholeNumber(text, num);
}

bool numericValue(QStringView text, std::optional<double>& value) {
    // The number starts after the blanks, as finiteVal finds it.
    std::string num;
    if (!wholeNumber(text, num))
        return false;
    // from_chars gives the double strtod gives (both round correctly to
    // nearest) at a fraction of its cost; where it declines (a leading plus,
    // a number past the range) strtod says what the number is.
    const char* first = num.data() + (num.front() == '+' ? 1 : 0);
    const char* const last = num.data() + num.size();
    double v = 0;
    if (const auto [end, ec] = std::from_chars(first, last, v); ec != std::errc() || end != last)
        v = std::strtod(num.c_str(), nullptr);
    value = std::isinf(v) ? std::nullopt : std::optional<double>(v);
    return true;
}

double strictNumber(QStringView text) {
    if (!isNumeric(text))
        raise(ErrTypeMismatch);
    return Val(text);
}

double roundHalfEven(double x) { return std::nearbyint(x); }

int16_t toInt16(double x) {
    double r = roundHalfEven(x);
    if (!(r >= -32768.0 && r <= 32767.0))
        raise(ErrOverflow);
    return int16_t(r);
}

int32_t toInt32(double x) {
    double r = roundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raise(ErrOverflow);
    return int32_t(r);
}

int32_t intDiv(double a, double b) {
    int32_t ia = toInt32(a);
    int32_t ib = toInt32(b);
    if (ib == 0)
        raise(ErrDivByZero);
    if (ia == INT32_MIN && ib == -1)
        raise(ErrOverflow);
    return ia / ib;
}

double fdiv(double a, double b) {
    if (b == 0.0)
        raise(ErrDivByZero);
    double r = a / b;
    if (!std::isfinite(r))
        raise(ErrOverflow);
    return r;
}

float fdivSingle(double a, double b) {
    double r = fdiv(a, b);
    if (std::fabs(r) > FLT_MAX)
        raise(ErrOverflow);
    return float(r);
}

int16_t wholeNumber(QStringView text) { return toInt16(Val(text)); }

} // namespace rt
