#pragma once
// Number text: the toolkit's Format patterns, its print form of a number and
// the single-precision text form.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace rt {

// Format(value, pattern) for the patterns the program uses: "0", "00",
// "0.00", "####0.00", "###,###,###", "#,###", "0.#0", "#.#0", "0.0%",
// "##0.00%", "###.##%", "###0.00 %", "#:", "# 億", " ####0.0", ...
// Rounding follows the number's decimal form, halves away from zero; a
// value that rounds to zero has no minus sign.
// Literal characters of the pattern are kept; a pattern with ";" sections
// picks the section for positive, negative and zero values.
QString Format(double value, QStringView pattern);

// One pattern read once, for a file with a figure of it on each of thousands
// of lines: appends Format(value, pattern) in cp950 bytes. A pattern of digit
// places with at most one point and a per cent sign at its end ("0.00",
// "###0.#0", "#.0", "###", "###0.0%") is applied straight from the number's
// digits, without a text between; any other pattern, and a value that is not
// finite, go through Format.
class PatternWriter {
public:
    explicit PatternWriter(QStringView pattern);
    void append(QByteArray& out, double value) const;

private:
    QString pattern_;
    bool direct_ = false;
    int intPlaces_ = 0, forced_ = 0, fracPlaces_ = 0;
    bool point_ = false, percent_ = false;
    uint64_t fracZeros_ = 0; // bit k: fraction place k is "0", not "#"
};

// The toolkit's Str form: a blank in place of the sign of a number that is
// not negative, no decimal point for a whole number, no zero before the
// point of a fraction below 1: 5 -> " 5", -2 -> "-2", 0.5 -> " .5".
// Doubles show up to 15 significant digits.
QString Str(double value);
// The same for a single-precision value (7 significant digits).
QString StrSingle(float value);

// What Print writes for a number: Str followed by one blank.
QString PrintForm(double value);

// The shortest text with at most 7 significant digits that reads back as the
// same single, as the toolkit converts a Single to text (CStr):
// 12.35f -> "12.35", 435123456f -> "4.351235E+08", 0.5f -> "0.5".
QString SingleText(float value);

// The same for a Double with 15 significant digits.
QString DoubleText(double value);

// Shorter forms of a figure's text, for a figure too long for its room,
// each shorter than the one before: the number with fewer decimals, then
// in the form d.dddE+nn with fewer and fewer digits ("3000000.00%" gives
// "3000000.0%", "3000000%", "3E+06%"). What stands around the number stays.
// Empty for a text without a number.
QStringList shorterForms(const QString& text);

// Whether the text holds a figure that could not be formed: a value that is
// no finite number (an endless one, or none at all from a damaged record),
// which the forms above write as "inf", "-inf" or "nan".
bool holdsNoFigure(QStringView text);

// The text when `fits` takes it, else its first shorter form that fits,
// else the shortest there is. A text that holds no figure is shown as
// `missing` (blank, or a dash where a blank would read as a figure).
template <typename Fits>
QString fitFigure(const QString& text, Fits fits, const QString& missing = QString()) {
    if (holdsNoFigure(text))
        return missing;
    if (fits(text))
        return text;
    const QStringList forms = shorterForms(text);
    for (const QString& f : forms)
        if (fits(f))
            return f;
    return forms.isEmpty() ? text : forms.back();
}

} // namespace rt
