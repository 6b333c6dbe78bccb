#include "controls/codesearch/Almanac.h"

#include <QDate>

namespace codesearch {

namespace {

const char* const kMonths[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                               "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

QDate firstOfMonth(int mes, const QString& ano)
{
    bool ok = false;
    const int year = ano.trimmed().toInt(&ok);
    if (!ok)
        return {};
    return QDate(year, mes, 1);
}

} // namespace

QString NombreMes(int Nromes)
{
    if (Nromes < 1 || Nromes > 12)
        return {};
    return QLatin1String(kMonths[Nromes - 1]);
}

int Nromes(const QString& NombreMes)
{
    for (int i = 0; i < 12; ++i)
        if (NombreMes.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

int CantidadDeDiasDelmes(int Mes, const QString& ano)
{
    const QDate first = firstOfMonth(Mes, ano);
    return first.isValid() ? first.daysInMonth() : 0;
}

std::array<DayCell, DayCells> monthCells(int Mes, const QString& ano)
{
    std::array<DayCell, DayCells> cells{};
    const QDate first = firstOfMonth(Mes, ano);
    if (!first.isValid())
        return cells;
    const int offset = first.dayOfWeek() % 7; // Sunday 0 ... Saturday 6
    const int days = first.daysInMonth();
    for (int day = 1; day <= days; ++day) {
        DayCell& c = cells[offset + day - 1];
        c.caption = QString::number(day);
        c.enabled = true;
        const int weekday = first.addDays(day - 1).dayOfWeek();
        c.colour = weekday >= 6 ? DayCell::Red : DayCell::Blue;
    }
    return cells;
}

} // namespace codesearch
