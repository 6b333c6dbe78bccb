#pragma once

// The code search box: a text box over a list of up to 100 matching rows of one of the family's
// master tables, quick insertion of a new row into small parameter tables, and a calendar for the
// table name "FECHA". It keeps its own connection, built from the connection text the host gives it,
// and hands the chosen code to the host through CodigoObtenido.

#include "controls/codesearch/Almanac.h"
#include "controls/codesearch/Catalogue.h"
#include "controls/codesearch/DateField.h"
#include "controls/codesearch/Layout.h"
#include "dbaccess/SqlLiterals.h"
#include "dbaccess/ado/Environment.h"
#include "dbaccess/ado/Errors.h"

#include <QDate>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ado {
class Connection;
}
namespace platform {
class Operator;
}

namespace codesearch {

// An image that reports a click.
class ClickableImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class BusquedaCodigo : public QWidget {
    Q_OBJECT
public:
    BusquedaCodigo(platform::Operator& op, ado::Environment environment, QWidget* parent = nullptr);
    ~BusquedaCodigo() override;

    // Properties. gConnString and ConnString are two names of one stored text.
    QString gConnString() const { return connString_; }
    void setgConnString(const QString& text);
    QString ConnString() const { return connString_; }
    void setConnString(const QString& text) { setgConnString(text); }
    QString Tabla() const { return def_.tabla; }
    void setTabla(const QString& tabla) { def_.tabla = tabla; }
    qint32 SelStartInicial() const { return selStartInicial_; }
    void setSelStartInicial(qint32 position) { selStartInicial_ = position; }

    // Public fields the host sets and reads.
    QString Buscar;
    QString TextoIngresado;
    QString codigo;
    QString CodigoNoConfirmado;
    QString idLista;
    QString Cuenta;
    QString Usuario;
    bool DeshabilitarBCArticulos = false;
    bool DeshabilitarBCTodos = false;
    // Kept for the host; the control neither reads nor writes them.
    QString CodigoAnt, TablaEspecial, CampoEspecial, CodigoEspecial, FechaCalendario;

    // Connection and settings.
    void AbrirConexion();
    QString sp_Cfg(const QString& Campo, QString* ValorAux = nullptr);
    qint16 TratamientoErrores(const ado::Error& CodErr, std::optional<int> Botones = std::nullopt,
                              const QString& Rutina = {});
    static QString FieldVal(const QVariant& recFieldVal);

    // Search.
    bool BusquedaDisponible(QString& TB);
    void Busqueda();
    bool AltaDisponible();
    void ObtieneCodigo(bool DesdeTxt = false);
    // The date-field key filter applied to the text box.
    void ClsDatosOk(qint16& KeyAscii);

    // Calendar.
    void CargarCalendario();
    void CargarMesAno();
    void ArmarAlmanaque(int Mes, const QString& ano);
    void Seleccionar(int DIA, bool Asignar = false);
    int IndCaption(const QString& Caption) const;

    // The Click handlers of the three images.
    void imgOkClick();
    void imgMasClick();
    void imgXClick();

    // Child controls, as the host's forms reach them.
    QLineEdit* TxtBusqueda = nullptr;
    QListWidget* LstBusqueda = nullptr;
    ClickableImage* IMGOK = nullptr;
    ClickableImage* imgMas = nullptr;
    ClickableImage* ImgX = nullptr;
    QFrame* Calendar = nullptr;
    QComboBox* CmbMes = nullptr;
    QComboBox* CmbAno = nullptr;
    std::array<QLabel*, 7> LblDesc{};
    std::array<QPushButton*, 42> OptDia{};

    // State for hosts and tests.
    bool Conectado() const { return conectado_; }
    const SearchDefinition& definition() const { return def_; }
    int LargoCodigo() const { return largoCodigo_; }
    bool CalendarioListo() const { return calendarioListo_; }
    QString textBoxTag() const { return tag_; }
    const ControlLayout& currentLayout() const { return layout_; }
    DayCell::Colour dayColour(int index) const { return colours_[size_t(index)]; }
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }
    ado::Connection& connection();
    int twipsPerPixel() const;

    // List item data: the row's code and description.
    static constexpr int CodeRole = Qt::UserRole;
    static constexpr int DescriptionRole = Qt::UserRole + 1;

signals:
    void CodigoObtenido();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChildren();
    void buildCalendar();
    void AplicarAspecto();
    void place(QWidget* w, const TwipsRect& r);
    bool runConnectionStep(const std::function<ado::Status()>& step);
    void restrictToSalesperson();

    // A write of the text box: its change handling runs at once; the caret then stands at 0 unless
    // that handling placed it.
    void writeText(const QString& text);
    void onTextChanged();
    void onEnter();
    void onEscape();
    void onListSelection();
    void onListBackspace();
    void onTextFocus();
    void onDayClick(int index);
    void onDayDoubleClick(int index);
    void onMonthOrYearChosen();
    QString dayText(int index) const;
    void setDayColour(int index, DayCell::Colour colour);
    void placeCaretForCalendar();

    platform::Operator& op_;
    ado::Environment environment_;
    std::unique_ptr<ado::Connection> cnn_;
    QString connString_;
    SearchDefinition def_;
    QString tag_;
    bool conectado_ = false;
    int largoCodigo_ = 0;
    bool omitirBusqueda_ = false;
    bool calendarioListo_ = false;
    qint32 selStartInicial_ = 0;
    bool caretPlaced_ = false;
    bool inResize_ = false;
    ControlLayout layout_;
    std::array<DayCell::Colour, 42> colours_{};
    std::function<QDate()> today_;
};

} // namespace codesearch
