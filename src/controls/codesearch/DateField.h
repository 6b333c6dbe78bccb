#pragma once

// The key filter of a date field: keeps its text in the ten-position form dd/mm/yyyy while the
// operator types, and the strict day/month/year reading the control uses for a valid date.

#include <QDate>
#include <QString>

#include <optional>

namespace codesearch {

// What the filter needs of a text field. Writing the text may run the field's change handling, which
// may move the caret; otherwise a write leaves the caret at 0.
class TextField {
public:
    virtual ~TextField() = default;
    virtual QString Tag() const = 0;
    virtual QString Text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual int SelStart() const = 0;
    virtual void setSelStart(int position) = 0;
    virtual int MaxLength() const = 0;
};

// Filters one typed character of a date field (Tag "FECHA"); `KeyAscii` becomes 0 when the filter
// wrote the field itself. Fields with another Tag are left alone.
void ClsDatosOk(TextField& Textos, qint16& KeyAscii);

// A date written d/M/yyyy (one or two digits for day and month, four for the year).
std::optional<QDate> parseDayMonthYear(const QString& text);

} // namespace codesearch
