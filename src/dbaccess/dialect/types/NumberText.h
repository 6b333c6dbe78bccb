#pragma once

// The one rule by which a number becomes text, as SQL Server writes it: CAST and CONVERT to a text type, a
// number where a text goes (a text function's argument, a text variable or column) and the program's display.

#include "dbaccess/dialect/types/ExactDecimal.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <QString>

#include <optional>

namespace dialect {

// What a number's type says of its text.
enum class NumberForm {
    Untyped, // a type the statement does not tell: the value's own digits
    Integer, // int, bigint, smallint, tinyint, bit
    Exact,   // decimal and numeric: at the type's scale
    Money,   // money and smallmoney: two places (style 0), two with thousands commas (1), four (2)
    Float,   // float and real: six significant digits at most (style 0); 8 (1) or 16 (2) with an exponent
};

// An exact value's text in the form (`scale` is Exact's) and CONVERT's style; false when padding it to the
// scale passes 38 digits.
bool numberText(const Decimal& value, NumberForm form, int scale, int style, QString* out);
// A double's: a float's from its binary value, any other form from the decimal its shortest text reads.
bool numberText(double value, NumberForm form, int scale, int style, QString* out);

} // namespace dialect
