#pragma once

// The month grid of the calendar mode, widget-free: month names, days of a month and the 42 cells
// of a month laid out Sunday to Saturday.

#include <QString>

#include <array>

namespace codesearch {

constexpr int FirstYear = 1930;
constexpr int LastYear = 2049;
constexpr int DayCells = 42;

// The Spanish month name, empty outside 1 to 12.
QString NombreMes(int Nromes);
// The month number of a name (whole text, without regard to case), 0 for anything else.
int Nromes(const QString& NombreMes);
// Days of the month; 0 when the month and year form no date.
int CantidadDeDiasDelmes(int Mes, const QString& ano);

struct DayCell {
    enum Colour { Black, Red, Blue };
    QString caption = QStringLiteral(".");
    bool enabled = false;
    Colour colour = Black;
};

// The grid of a month: the first day in the column of its weekday in the first row, weekend days
// red, the others blue, cells outside the month empty. Every cell is empty when no date is formed.
std::array<DayCell, DayCells> monthCells(int Mes, const QString& ano);

} // namespace codesearch
