#include "controls/codesearch/BusquedaCodigo.h"

#include "controls/codesearch/Almanac.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace codesearch {

namespace {

QColor colourOf(DayCell::Colour c)
{
    switch (c) {
    case DayCell::Red:
        return QColor(255, 0, 0);
    case DayCell::Blue:
        return QColor(0, 0, 255);
    case DayCell::Black:
        break;
    }
    return QColor(0, 0, 0);
}

} // namespace

// Calendar -------------------------------------------------------------------------------------

void BusquedaCodigo::CargarCalendario()
{
    Calendar->show();
    LstBusqueda->hide();
    TxtBusqueda->setMaxLength(10);
    writeText(Buscar);
    placeCaretForCalendar();
    const QDate today = today_();
    if (CmbMes->count() < 2) {
        CargarMesAno();
        ArmarAlmanaque(today.month(), QString::number(today.year()));
        Seleccionar(IndCaption(QString::number(today.day())), false);
        CmbMes->setEditText(NombreMes(today.month()));
        CmbAno->setEditText(QString::number(today.year()));
    }
    const std::optional<QDate> date = parseDayMonthYear(Buscar);
    if (date && Buscar.trimmed().size() == 10) {
        ArmarAlmanaque(date->month(), QString::number(date->year()));
        writeText(date->toString(QStringLiteral("dd/MM/yyyy")));
        Seleccionar(IndCaption(QString::number(date->day())), false);
        CmbMes->setEditText(NombreMes(date->month()));
        CmbAno->setEditText(QString::number(date->year()));
    }
    TxtBusqueda->setFocus();
}

void BusquedaCodigo::CargarMesAno()
{
    const QDate today = today_();
    for (int m = 1; m <= 12; ++m)
        CmbMes->addItem(NombreMes(m));
    CmbMes->setEditText(NombreMes(today.month()));
    for (int y = FirstYear; y <= LastYear; ++y)
        CmbAno->addItem(QString::number(y));
    CmbAno->setEditText(QString::number(today.year()));
}

void BusquedaCodigo::ArmarAlmanaque(int Mes, const QString& ano)
{
    const std::array<DayCell, DayCells> cells = monthCells(Mes, ano);
    for (int i = 0; i < DayCells; ++i) {
        QPushButton* b = OptDia[size_t(i)];
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setText(cells[size_t(i)].caption);
        b->setEnabled(cells[size_t(i)].enabled);
        setDayColour(i, cells[size_t(i)].colour);
        calendarioListo_ = false;
        b->setChecked(false);
    }
    calendarioListo_ = true;
}

void BusquedaCodigo::setDayColour(int index, DayCell::Colour colour)
{
    colours_[size_t(index)] = colour;
    QPushButton* b = OptDia[size_t(index)];
    QPalette pal = b->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::ButtonText, colourOf(colour));
    pal.setColor(QPalette::Button, index == 0 ? pal.color(QPalette::Base) : QColor(Qt::white));
    b->setPalette(pal);
}

void BusquedaCodigo::Seleccionar(int DIA, bool Asignar)
{
    for (int i = 0; i < DayCells; ++i)
        if (OptDia[size_t(i)]->text() == QLatin1String("."))
            setDayColour(i, DayCell::Black);
    if (DIA < 0 || DIA >= DayCells)
        return;
    if (Asignar) {
        const DayCell::Colour c = colours_[size_t(DIA)];
        if (c == DayCell::Red)
            setDayColour(DIA, DayCell::Blue);
        else if (c == DayCell::Blue)
            setDayColour(DIA, DayCell::Red);
    }
    calendarioListo_ = false;
    for (int i = 0; i < DayCells; ++i)
        OptDia[size_t(i)]->setChecked(i == DIA);
    calendarioListo_ = true;
}

int BusquedaCodigo::IndCaption(const QString& Caption) const
{
    for (int i = 0; i < DayCells; ++i)
        if (OptDia[size_t(i)]->text().compare(Caption, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

QString BusquedaCodigo::dayText(int index) const
{
    const QString caption = OptDia[size_t(index)]->text().trimmed();
    return QStringLiteral("%1").arg(caption.toInt(), 2, 10, QLatin1Char('0')) + QLatin1Char('/') +
           QString::number(Nromes(CmbMes->currentText().trimmed())) + QLatin1Char('/') +
           CmbAno->currentText().trimmed();
}

void BusquedaCodigo::onDayClick(int index)
{
    if (!calendarioListo_)
        return;
    const QString caption = OptDia[size_t(index)]->text();
    writeText(dayText(index));
    Seleccionar(IndCaption(caption), false);
}

void BusquedaCodigo::onDayDoubleClick(int index)
{
    writeText(dayText(index));
    ObtieneCodigo(false);
}

void BusquedaCodigo::onMonthOrYearChosen()
{
    ArmarAlmanaque(Nromes(CmbMes->currentText()), CmbAno->currentText());
}

} // namespace codesearch
