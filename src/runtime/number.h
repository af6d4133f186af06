#pragma once
// Numbers as the program reads and converts them.
#include <QStringView>
#include <cstdint>
#include <optional>

namespace rt {

// The leading-number parse: leading blanks skipped, optional sign, digits,
// decimal point, exponent; a text that starts with anything else reads 0.
// ("5日" reads 5, "0.5個月" reads 0.5, "" reads 0, "&H10" reads 16.)
double Val(QStringView text);

// The same parse without its failure: empty where Val raises "溢位" (a
// number past the range of a double), for readers of outside files that
// name such a figure instead of stopping at it.
std::optional<double> finiteVal(QStringView text);

// True when the text starts with a number Val reads (after blanks): "12日"
// and "&H10" do, "abc", "inf", "-" and "" do not.
bool startsWithNumber(QStringView text);

// True when the whole text (outer blanks allowed) is one number.
bool isNumeric(QStringView text);

// isNumeric and finiteVal of one text in a single pass, for a reader of
// many figures: false when the whole text is not one number, else true with
// the value finiteVal gives (empty past the range of a double).
bool numericValue(QStringView text, std::optional<double>& value);

// A strict number: the whole text must be a number, else "型態不符合".
double strictNumber(QStringView text);

// Nearest whole number, halves to the even neighbour.
double roundHalfEven(double x);

// Checked conversions; out of range is the failure "溢位".
int16_t toInt16(double x);
int32_t toInt32(double x);

// a \ b: both operands rounded half to even, the quotient truncated toward
// zero; a zero divisor is "除數為零".
int32_t intDiv(double a, double b);

// Checked floating division: a zero divisor is "除數為零",
// a result beyond the type "溢位".
double fdiv(double a, double b);
float fdivSingle(double a, double b);

// A whole number as read from a settings file: leading-number parse,
// rounded half to even, checked to 16 bits.
int16_t wholeNumber(QStringView text);

} // namespace rt
