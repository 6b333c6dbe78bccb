#pragma once

#include <QString>

#include <optional>

namespace runtime {
class Session;
}

namespace maintenance {

// The three typed fields of the closing mark, as typed.
struct ClosingMarkFields {
    QString ejercicio;
    QString mes;
    QString asiento;
};

// Marks which journal entry of a fiscal year is its closing entry: the year's dates become the operative
// dates of the configuration, the entry's lines get ESCIERRE 1 and the year's unmarked lines 0.
class ClosingMark {
public:
    explicit ClosingMark(runtime::Session& session);

    // Whether the text typed in the code box unlocks the window (the supervisor code, any letter case).
    bool unlocks(const QString& typed) const;

    enum class Outcome { InvalidNumbers, NoYear, Declined, Marked, Failed };
    // Checks the numbers and the year, asks "Confirma?", then writes the two configuration keys and both
    // marks in one transaction.
    Outcome ejecutar(const ClosingMarkFields& fields);

    // The lines of the year, or of the chosen entry; empty when a typed number is not one.
    std::optional<QString> yearView(const ClosingMarkFields& fields) const;
    std::optional<QString> entryView(const ClosingMarkFields& fields) const;

    // The fiscal year, the month (1 to 12) and the entry number are whole numbers; otherwise the operator is
    // told so and false given.
    bool checkNumbers(const ClosingMarkFields& fields) const;

private:
    bool numbersValid(const ClosingMarkFields& fields) const;
    runtime::Session& session_;
};

} // namespace maintenance
