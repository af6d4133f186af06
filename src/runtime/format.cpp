#include "runtime/format.h"

#include "runtime/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace rt {

namespace {

// A number as decimal digits: value = 0.digits x 10^point, digits without
// leading or trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.empty(); }
};

void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.point = 0;
}

// The shortest decimal text that reads back as the same value, as digits;
// where that needs more than maxDigits digits, the value's exact binary
// form rounded to maxDigits (rounding the shortest text instead would round
// twice: 1582.00048828125f would become 1582.001).
template <typename T>
Decimal toDecimal(T value, int maxDigits = 0) {
    Decimal d;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (maxDigits > 0) {
        const char* e = std::find(static_cast<const char*>(buf), static_cast<const char*>(res.ptr), 'e');
        const long digits = long(e - buf) - (std::find(static_cast<const char*>(buf), e, '.') != e ? 1 : 0) - (buf[0] == '-' ? 1 : 0);
        if (digits > maxDigits)
            res = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::scientific, maxDigits - 1);
    }
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    const char* e = std::find(p, static_cast<const char*>(res.ptr), 'e');
    for (; p < e; ++p)
        if (*p != '.')
            d.digits += *p;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);
    d.point = exponent + 1;
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.point = 0;
    }
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit
// that follows; a negative `keep` leaves zero.
void roundDigits(Decimal& d, int keep) {
    if (keep >= int(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[std::size_t(k)] == '9')
            d.digits[std::size_t(k--)] = '0';
        if (k >= 0) {
            ++d.digits[std::size_t(k)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    stripTrailingZeros(d);
}

// Digits of a rounded number in the general form: plain up to `precision`
// integer digits and down to 1E-04, otherwise d.dddE+nn.
QString generalDigits(Decimal d, int precision, bool leadingZero) {
    roundDigits(d, precision);
    if (d.isZero())
        return QStringLiteral("0");
    const int exponent = d.point - 1;
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    if (exponent >= precision || exponent < -4) {
        QString out = digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        out += exponent < 0 ? u"E-" : u"E+";
        out += QString::number(std::abs(exponent)).rightJustified(2, u'0');
        return out;
    }
    if (d.point <= 0)
        return (leadingZero ? QStringLiteral("0.") : QStringLiteral(".")) + QString(-d.point, u'0') + digits;
    if (d.point >= digits.size())
        return digits + QString(d.point - digits.size(), u'0');
    return digits.left(d.point) + u'.' + digits.mid(d.point);
}

template <typename T>
QString printForm(T value, int precision) {
    if (!std::isfinite(value))
        return QString::number(double(value));
    const Decimal d = toDecimal(value, precision);
    const bool negative = d.negative && !d.isZero();
    return (negative ? u'-' : u' ') + generalDigits(d, precision, false);
}

template <typename T>
QString textForm(T value, int precision) {
    if (!std::isfinite(value))
        return QString::number(double(value));
    const Decimal d = toDecimal(value, precision);
    const QString body = generalDigits(d, precision, true);
    return (d.negative && body != u"0" ? QStringLiteral("-") : QString()) + body;
}

// ---- Format patterns ----

enum class Tok { Zero, Hash, Point, Comma, Percent, At, Literal };

struct Token {
    Tok kind;
    QString text; // for literals
};

// Splits a pattern into its ";" sections; quotes and backslashes protect.
std::vector<QStringView> splitSections(QStringView pattern) {
    std::vector<QStringView> sections;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\\')
            ++i;
        else if (!quoted && c == u';') {
            sections.push_back(pattern.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.mid(start));
    return sections;
}

// In a text section only "@" is a place; everything else stands as written.
std::vector<Token> tokenize(QStringView section, bool textMode) {
    std::vector<Token> tokens;
    auto literal = [&](QStringView s) {
        if (!tokens.empty() && tokens.back().kind == Tok::Literal)
            tokens.back().text += s;
        else
            tokens.push_back({Tok::Literal, s.toString()});
    };
    bool seenPoint = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
        } else if (c == u'"') {
            qsizetype end = section.indexOf(u'"', i + 1);
            if (end < 0)
                end = section.size();
            literal(section.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'@') {
            tokens.push_back({Tok::At, {}});
        } else if (textMode) {
            literal(section.mid(i, 1));
        } else if (c == u'0') {
            tokens.push_back({Tok::Zero, {}});
        } else if (c == u'#') {
            tokens.push_back({Tok::Hash, {}});
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            tokens.push_back({Tok::Point, {}});
        } else if (c == u',' && !seenPoint) {
            tokens.push_back({Tok::Comma, {}});
        } else if (c == u'%') {
            tokens.push_back({Tok::Percent, {}});
        } else {
            literal(section.mid(i, 1));
        }
    }
    return tokens;
}

bool has(const std::vector<Token>& tokens, Tok kind) {
    for (const Token& t : tokens)
        if (t.kind == kind)
            return true;
    return false;
}

// "@" placeholders take the value's text right-aligned, blanks where the
// text is shorter; a longer text spills out at the first placeholder.
QString formatText(const QString& text, const std::vector<Token>& tokens) {
    qsizetype places = 0;
    for (const Token& t : tokens)
        places += t.kind == Tok::At;
    QString out;
    qsizetype place = 0;
    for (const Token& t : tokens) {
        if (t.kind != Tok::At) {
            out += t.text;
            continue;
        }
        const qsizetype index = text.size() - places + place; // character for this place
        if (place == 0 && index > 0)
            out += text.left(index + 1);
        else
            out += index >= 0 ? text.mid(index, 1) : QStringLiteral(" ");
        ++place;
    }
    return out;
}

QString formatNumber(Decimal d, bool showMinus, const std::vector<Token>& tokens) {
    qsizetype intPlaces = 0, fracPlaces = 0, firstZero = -1;
    bool afterPoint = false, grouping = false, digitsSeen = false;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Tok::Point: afterPoint = true; break;
        case Tok::Comma: grouping = true; break;
        case Tok::Zero:
        case Tok::Hash:
            digitsSeen = true;
            if (afterPoint) {
                ++fracPlaces;
            } else {
                if (t.kind == Tok::Zero && firstZero < 0)
                    firstZero = intPlaces;
                ++intPlaces;
            }
            break;
        default: break;
        }
    }
    if (!digitsSeen) {
        // A pattern of literals only (such as blanks that hide a value).
        QString out;
        for (const Token& t : tokens)
            out += t.kind == Tok::Literal ? t.text : t.kind == Tok::Point ? QStringLiteral(".")
                                                    : t.kind == Tok::Percent ? QStringLiteral("%")
                                                                             : QString();
        return out;
    }
    if (has(tokens, Tok::Percent) && !d.isZero())
        d.point += 2;
    roundDigits(d, d.point + int(fracPlaces));
    // A value that rounds to nothing shown is zero, without a sign: "0.0",
    // never "-0.0" (nor "- 0.0" under a leading blank, nor a lone "-"
    // where a dash stands for a figure that could not be formed).
    if (d.isZero())
        showMinus = false;

    // Integer digits, padded with the zeros the "0" places demand.
    std::string whole;
    if (d.point > 0) {
        whole = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), std::size_t(d.point)));
        whole.append(std::size_t(d.point) - whole.size(), '0');
    }
    const qsizetype forced = firstZero < 0 ? 0 : intPlaces - firstZero;
    if (qsizetype(whole.size()) < forced)
        whole.insert(0, std::size_t(forced - qsizetype(whole.size())), '0');

    // Fraction digits; trailing zeros under "#" places are dropped.
    std::string frac(std::size_t(fracPlaces), '0');
    for (qsizetype k = 0; k < fracPlaces; ++k) {
        const qsizetype index = qsizetype(d.point) + k;
        if (index >= 0 && index < qsizetype(d.digits.size()))
            frac[std::size_t(k)] = d.digits[std::size_t(index)];
    }
    qsizetype fracShown = fracPlaces;
    {
        qsizetype k = fracPlaces;
        for (auto it = tokens.rbegin(); it != tokens.rend() && k > 0; ++it) {
            if (it->kind == Tok::Zero)
                break;
            if (it->kind == Tok::Hash) {
                if (frac[std::size_t(k - 1)] != '0')
                    break;
                fracShown = --k;
            }
        }
    }

    const qsizetype wholeLen = qsizetype(whole.size());
    QString out;
    out.reserve(wholeLen + fracPlaces + 8);
    if (showMinus)
        out += u'-';
    auto wholeDigit = [&](qsizetype i) { // digit i of `whole`, with its group comma
        out += QLatin1Char(whole[std::size_t(i)]);
        const qsizetype right = wholeLen - 1 - i;
        if (grouping && right > 0 && right % 3 == 0)
            out += u',';
    };

    qsizetype intPlace = 0, fracPlace = 0;
    afterPoint = false;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Percent: out += u'%'; break;
        case Tok::Comma: break;
        case Tok::At: break;
        case Tok::Point:
            afterPoint = true;
            out += u'.';
            break;
        case Tok::Zero:
        case Tok::Hash:
            if (afterPoint) {
                if (fracPlace < fracShown)
                    out += QChar(frac[std::size_t(fracPlace)]);
                ++fracPlace;
            } else {
                // Digits line up to the right; extra ones go to the first place.
                const qsizetype index = wholeLen - intPlaces + intPlace;
                for (qsizetype i = intPlace == 0 ? 0 : index; i <= index; ++i)
                    if (i >= 0)
                        wholeDigit(i);
                ++intPlace;
            }
            break;
        }
    }
    return out;
}


// A pattern split into its sections and tokens once; the program formats
// thousands of numbers with a handful of patterns.
struct ParsedPattern {
    QString pattern;
    std::vector<std::vector<Token>> sections;
    std::vector<bool> textMode;
    std::vector<bool> blank; // the section's text is empty
};

const ParsedPattern& parsedPattern(QStringView pattern) {
    // The user-interface thread formats; a small table of the patterns
    // seen last, replaced round-robin, is all the caching needed.
    static thread_local std::vector<ParsedPattern> cache;
    static thread_local std::size_t next = 0;
    for (const ParsedPattern& p : cache)
        if (p.pattern == pattern)
            return p;
    ParsedPattern parsed;
    parsed.pattern = pattern.toString();
    for (QStringView section : splitSections(pattern)) {
        const bool text = section.contains(u'@');
        parsed.sections.push_back(tokenize(section, text));
        parsed.textMode.push_back(text);
        parsed.blank.push_back(section.isEmpty());
    }
    constexpr std::size_t kSize = 32;
    if (cache.size() < kSize) {
        cache.push_back(std::move(parsed));
        return cache.back();
    }
    ParsedPattern& slot = cache[next];
    next = (next + 1) % kSize;
    slot = std::move(parsed);
    return slot;
}

} // namespace

QString Format(double value, QStringView pattern) {
    if (pattern.isEmpty() || !std::isfinite(value))
        return DoubleText(value);
    const ParsedPattern& parsed = parsedPattern(pattern);
    const auto& sections = parsed.sections;
    std::size_t section = 0;
    bool showMinus = value < 0;
    if (value < 0 && sections.size() >= 2 && !parsed.blank[1]) {
        section = 1;
        showMinus = false;
    } else if (value == 0 && sections.size() >= 3 && !parsed.blank[2]) {
        section = 2;
    }
    const std::vector<Token>& tokens = sections[section];
    if (parsed.textMode[section])
        return formatText(DoubleText(showMinus ? value : std::abs(value)), tokens);
    Decimal d = toDecimal(value);
    d.negative = false;
    return formatNumber(std::move(d), showMinus, tokens);
}

PatternWriter::PatternWriter(QStringView pattern) : pattern_(pattern.toString()) {
    // Digit places, then at most one point and places after it, then at most
    // one per cent sign; anything else (groups, literals, sections) is
    // Format's alone.
    qsizetype i = 0;
    int firstZero = -1;
    for (; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i) {
        if (pattern[i] == u'0' && firstZero < 0)
            firstZero = intPlaces_;
        ++intPlaces_;
    }
    if (i < pattern.size() && pattern[i] == u'.') {
        point_ = true;
        for (++i; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i) {
            if (fracPlaces_ == 64)
                return;
            if (pattern[i] == u'0')
                fracZeros_ |= uint64_t(1) << fracPlaces_;
            ++fracPlaces_;
        }
    }
    if (i < pattern.size() && pattern[i] == u'%') {
        percent_ = true;
        ++i;
    }
    forced_ = firstZero < 0 ? 0 : intPlaces_ - firstZero;
    direct_ = i == pattern.size() && intPlaces_ + fracPlaces_ > 0;
}

namespace {

// A number rounded for a pattern, as it shows (a hundred times the value
// under a per cent sign): 0.digits x 10^point, the digits without trailing
// zeros, none for zero.
struct RoundedDigits {
    char digits[24];
    int n = 0, point = 0;

    void dropTrailingZeros() {
        while (n > 0 && digits[n - 1] == '0')
            --n;
        if (n == 0)
            point = 0;
    }
};

// The magnitude times 10^shift rounded to `decimals` decimals as Format
// rounds it (on its shortest decimal form, halves away from zero), worked
// out in binary: false where that could differ. The shortest form lies
// within half a unit in the last place of the value and the product within
// another, so only a product that close to a half can round either way;
// those, and products beyond what a double holds whole, are left to the
// decimal digits.
bool roundInBinary(double magnitude, int shift, int decimals, RoundedDigits& r) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (shift + decimals >= int(std::size(kPowers)))
        return false;
    const double x = magnitude * kPowers[shift + decimals];
    if (!(x < 0x1p52))
        return false;
    const double whole = std::floor(x);
    const double rest = x - whole;
    if (std::fabs(rest - 0.5) <= x * 0x1p-50)
        return false;
    const uint64_t rounded = uint64_t(whole) + (rest > 0.5);
    if (rounded == 0) {
        r.n = r.point = 0;
        return true;
    }
    r.n = int(std::to_chars(r.digits, r.digits + sizeof r.digits, rounded).ptr - r.digits);
    r.point = r.n - decimals;
    r.dropTrailingZeros();
    return true;
}

// The same from the shortest decimal form's digits, as Format does it.
void roundShortest(double value, int shift, int decimals, RoundedDigits& r) {
    char sci[40];
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci + (sci[0] == '-');
    char* digits = r.digits;
    int n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    r.n = n;
    r.point = exponent + 1;
    r.dropTrailingZeros();
    if (r.n > 0)
        r.point += shift;
    const int keep = r.point + decimals;
    if (keep >= r.n)
        return;
    if (keep < 0) {
        r.n = r.point = 0;
        return;
    }
    const bool up = digits[keep] >= '5';
    r.n = keep;
    if (up) {
        int k = keep - 1;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            std::memmove(digits + 1, digits, std::size_t(r.n));
            digits[0] = '1';
            ++r.n;
            ++r.point;
        }
    }
    r.dropTrailingZeros();
}

} // namespace

void PatternWriter::append(QByteArray& out, double value) const {
    if (!direct_ || !std::isfinite(value)) {
        out += toCp950(Format(value, pattern_));
        return;
    }
    const int shift = percent_ ? 2 : 0;
    RoundedDigits r;
    if (!roundInBinary(std::fabs(value), shift, fracPlaces_, r))
        roundShortest(value, shift, fracPlaces_, r);
    const char* digits = r.digits;
    const int n = r.n, point = r.point;
    // Zero shows no sign (nor does -0).
    const bool minus = value < 0 && n > 0;
    const auto digitAt = [&](int index) { return index >= 0 && index < n ? digits[index] : '0'; };

    // Places without a digit to show ("#") are left off at the fraction's end.
    int fracShown = fracPlaces_;
    while (fracShown > 0 && !(fracZeros_ >> (fracShown - 1) & 1) && digitAt(point + fracShown - 1) == '0')
        --fracShown;
    const int whole = point > 0 ? point : 0;
    const int wholeShown = intPlaces_ == 0 ? 0 : std::max(whole, forced_);

    const qsizetype at = out.size();
    out.resize(at + minus + wholeShown + point_ + fracShown + percent_);
    char* w = out.data() + at;
    if (minus)
        *w++ = '-';
    for (int k = whole; k < wholeShown; ++k)
        *w++ = '0';
    if (wholeShown > 0)
        for (int k = 0; k < whole; ++k)
            *w++ = digitAt(k);
    if (point_)
        *w++ = '.';
    for (int k = 0; k < fracShown; ++k)
        *w++ = digitAt(point + k);
    if (percent_)
        *w++ = '%';
}

QString Str(double value) { return printForm(value, 15); }

QString StrSingle(float value) { return printForm(value, 7); }

QString PrintForm(double value) { return Str(value) + u' '; }

QString SingleText(float value) { return textForm(value, 7); }

QString DoubleText(double value) { return textForm(value, 15); }

bool holdsNoFigure(QStringView text) {
    // As a word of its own: "inf" and "nan" in Latin letters stand beside
    // blanks, signs, digits and units ("inf 張", "nan%", "▲ inf").
    const auto isLetter = [&](qsizetype i) {
        return i >= 0 && i < text.size() && text[i].unicode() < 128 && text[i].isLetter();
    };
    for (QStringView word : {QStringView(u"inf"), QStringView(u"nan")})
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
            if (!isLetter(at - 1) && !isLetter(at + word.size()))
                return true;
    return false;
}

QStringList shorterForms(const QString& text) {
    // The first number of the text: its sign, digits with their group
    // commas and point, and an exponent it may already have.
    qsizetype start = 0;
    while (start < text.size() && !text[start].isDigit())
        ++start;
    if (start == text.size())
        return {};
    if (start > 0 && text[start - 1] == u'.')
        --start;
    if (start > 0 && text[start - 1] == u'-')
        --start;
    qsizetype end = start + 1;
    while (end < text.size() && (text[end].isDigit() || text[end] == u',' || text[end] == u'.'))
        ++end;
    if (end + 1 < text.size() && (text[end] == u'E' || text[end] == u'e') &&
        (text[end + 1] == u'+' || text[end + 1] == u'-' || text[end + 1].isDigit())) {
        qsizetype e = end + 1 + (text[end + 1] == u'+' || text[end + 1] == u'-');
        if (e < text.size() && text[e].isDigit()) {
            while (e < text.size() && text[e].isDigit())
                ++e;
            end = e;
        }
    }
    const QString number = text.mid(start, end - start);
    bool ok = false;
    const double value = QString(number).remove(u',').toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {};
    const QString before = text.left(start), after = text.mid(end);
    const bool exponent = number.contains(u'E') || number.contains(u'e');
    QStringList forms;
    qsizetype shortest = number.size();
    const auto add = [&](const QString& form) {
        if (form.size() < shortest) {
            forms << before + form + after;
            shortest = form.size();
        }
    };
    // Fewer decimals first, grouped as the text was.
    const qsizetype point = number.indexOf(u'.');
    if (!exponent && point >= 0) {
        const QString whole = number.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
        for (qsizetype decimals = number.size() - point - 2; decimals >= 0; --decimals)
            add(Format(value, decimals > 0 ? whole + u'.' + QString(decimals, u'0') : whole));
    }
    // Then as a number of so many digits times a power of ten.
    for (int digits = 15; digits >= 1; --digits) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
        std::string s(buf, res.ptr);
        const std::size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0')
                mantissa.pop_back();
            if (mantissa.back() == '.')
                mantissa.pop_back();
        }
        const int power = std::stoi(s.substr(e + 1));
        add(QString::fromLatin1(mantissa.data(), qsizetype(mantissa.size())) +
            (power < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
            QString::number(std::abs(power)).rightJustified(2, u'0'));
    }
    return forms;
}

} // namespace rt
