/*
 * Builds the company comparison window and drives CompanyComparison from it. The constructor lays
 * out two frames of connection fields, the year and month, three check boxes and three buttons,
 * and routes the engine's progress text to LblMensaje. Form_Load fills the origin side from the
 * session's open connection. Both run buttons go through runComparison, which passes the field
 * values and a live read of the matching check box to the engine under RunState.
 */
#include "maintenance/CEmpresas.h"

#include "maintenance/FieldColours.h"
#include "runtime/Session.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace maintenance {

namespace {

QFont boldOf(const QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

} // namespace

CEmpresas::CEmpresas(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
    : QWidget(parent, fixedWindowFlags()), session_(session), style_(style), engine_(session)
{
    setObjectName(QStringLiteral("CEmpresas"));
    setWindowTitle(QStringLiteral("Controlar de Asientos Contables"));

    FrmSql = make<QGroupBox>(this, QStringLiteral("FrmSql"), 0, 0, 4455, 1695);
    FrmSql->setTitle(QStringLiteral("ORIGEN"));
    FrmSqlDest = make<QGroupBox>(this, QStringLiteral("FrmSqlDest"), 0, 1800, 4455, 1695);
    FrmSqlDest->setTitle(QStringLiteral("DESTINO"));
    // Each row places one caption twice: its origin index in FrmSql and its destination index in
    // FrmSqlDest. Indices 0 and 1 are taken by the year and month below, so the eight entries fill
    // slots 2 to 9 of txtfields and Label1 exactly once.
    struct Row {
        int top;
        const char* caption;
        int origin;
        const char* originTag;
        int destination;
        const char* destinationTag;
    };
    const Row rows[] = {{240, "Servidor", 2, "Serverori", 9, "Server"},
                        {600, "Usuario", 6, "usuarioori", 3, "usuario"},
                        {960, "PassWord", 7, "passwordori", 4, "password"},
                        {1320, "Base de Datos", 5, "databaseori", 8, "database"}};
    for (const Row& r : rows) {
        for (const auto& [frame, index, tag] : {std::tuple{FrmSql, r.origin, r.originTag},
                                                std::tuple{FrmSqlDest, r.destination, r.destinationTag}}) {
            Label1[index] =
                make<QLabel>(frame, QStringLiteral("Label1_%1").arg(index), 120, r.top, 1455, 255);
            Label1[index]->setText(QString::fromLatin1(r.caption));
            txtfields[index] =
                make<QLineEdit>(frame, QStringLiteral("txtfields_%1").arg(index), 1320, r.top, 3015, 285);
            txtfields[index]->setProperty("DataField", QString::fromLatin1(tag));
            txtfields[index]->setMaxLength(50);
            // Indices 7 and 4 are the origin and destination PassWord rows, so both hide what is
            // typed.
            if (index == 7 || index == 4)
                txtfields[index]->setEchoMode(QLineEdit::Password);
        }
    }
    // Disabling the origin frame keeps its values, taken from the current connection in Form_Load,
    // from being edited.
    FrmSql->setEnabled(false);
    Label3 = make<QLabel>(this, QStringLiteral("Label3"), 4680, 0, 3735, 1080);
    Label3->setWordWrap(true);
    Label3->setFont(boldOf(Label3));
    Label3->setText(
        QStringLiteral("Este proceso Controla los Asientos entre dos Empresas, mostrando los que son "
                       "diferentes, debe completar los datos para la conexion a la Empresa Origen, y "
                       "Destino."));
    Label2 = make<QLabel>(this, QStringLiteral("Label2"), 4680, 1080, 3735, 660);
    Label2->setWordWrap(true);
    Label2->setFont(boldOf(Label2));
    Label2->setText(
        QStringLiteral("Ingrese el Ejercicio a Controlar, si desea ver un mes en particular, complete el "
                       "campo Mes."));
    Label1[0] = make<QLabel>(this, QStringLiteral("Label1_0"), 4680, 1755, 975, 255);
    Label1[0]->setText(QStringLiteral("Ejercicio "));
    txtfields[0] = make<QLineEdit>(this, QStringLiteral("txtfields_0"), 5640, 1755, 855, 285);
    txtfields[0]->setProperty("DataField", QStringLiteral("Periodo"));
    Label1[1] = make<QLabel>(this, QStringLiteral("Label1_1"), 6600, 1755, 495, 255);
    Label1[1]->setText(QStringLiteral("Mes"));
    txtfields[1] = make<QLineEdit>(this, QStringLiteral("txtfields_1"), 7200, 1755, 855, 285);
    txtfields[1]->setProperty("DataField", QStringLiteral("Mes"));
    // All ten fields, including the connection fields, go through eventFilter.
    for (QLineEdit* b : txtfields)
        watchField(b, this);

    ChkSoloMovClientes =
        wrappedCheckBox(this, QStringLiteral("ChkSoloMovClientes"),
                        QStringLiteral("Solo los asientos que intervenga una cuenta de un cliente"),
                        QRect(4680, 2160, 3735, 495));
    ChkInsertar = wrappedCheckBox(this, QStringLiteral("ChkInsertar"),
                                  QStringLiteral("Insertar los Asientos nuevos, en la base de Datos Destino"),
                                  QRect(4680, 3000, 3375, 495));
    ChkInsertaPDC =
        wrappedCheckBox(this, QStringLiteral("ChkInsertaPDC"),
                        QStringLiteral("Insertar las cuentas nuevos, en la base de Datos Destino"),
                        QRect(360, 3600, 3015, 495));
    CmdEjecutar = make<QPushButton>(this, QStringLiteral("CmdEjecutar"), 5280, 3720, 2775, 375);
    CmdEjecutar->setText(QStringLiteral("&Ejecutar"));
    CmdComparar = make<QPushButton>(this, QStringLiteral("CmdComparar"), 240, 4200, 2775, 375);
    CmdComparar->setText(QStringLiteral("&Comparar Plan de Cuentas"));
    CmdSalir = make<QPushButton>(this, QStringLiteral("CmdSalir"), 5280, 4200, 2775, 375);
    CmdSalir->setText(QStringLiteral("Salir"));
    LblMensaje = messageLabel(this, QRect(120, 4680, 8175, 255), QColor(0xC0, 0xFF, 0xFF));

    fitWindow(this, 8445, 4920);
    connect(CmdEjecutar, &QPushButton::clicked, this, [this] { CmdEjecutar_Click(); });
    connect(CmdComparar, &QPushButton::clicked, this, [this] { CmdComparar_Click(); });
    connect(CmdSalir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
    // Each progress text from the engine replaces the message line.
    engine_.progress = [this](const QString& text) { LblMensaje->setText(text); };
    Form_Load();
}

QLineEdit* CEmpresas::box(const QString& tag) const
{
    // Tags are compared without case, which is why Form_Load can ask for "periodo" and "MES" while
    // the fields carry "Periodo" and "Mes"; a tag with no field gives null.
    for (QLineEdit* b : txtfields)
        if (b && b->property("DataField").toString().compare(tag, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void CEmpresas::Form_Load()
{
    setFamilyIcon(this, session_);
    const dbaccess::DB_Dll& db = session_.gBaseDatos();
    // Every tag used here exists, so box never returns null in this method. The destination server
    // starts as the origin's server, while its user, password and database start empty.
    box(QStringLiteral("Serverori"))->setText(db.gServidor);
    box(QStringLiteral("usuarioori"))->setText(db.gUsuario);
    // The login password is never put in a window; neither comparison reads it.
    box(QStringLiteral("passwordori"))->clear();
    box(QStringLiteral("databaseori"))->setText(db.gDBName);
    box(QStringLiteral("Server"))->setText(db.gServidor);
    for (const char* tag : {"usuario", "password", "database"})
        box(QString::fromLatin1(tag))->clear();
    box(QStringLiteral("periodo"))->setText(QStringLiteral("1"));
    box(QStringLiteral("MES"))->setText(QStringLiteral("0"));
    applyTheme(this, style_);
}

bool CEmpresas::eventFilter(QObject* watched, QEvent* event)
{
    if (fieldEvent(
            watched, event, [this] { focusNextChild(); }, [this] { CmdConsultar(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

ComparisonFields CEmpresas::fields() const
{
    // Only the destination server and database, the origin database, the year and the month reach
    // the engine; no user or password field is read here.
    return {box(QStringLiteral("Server"))->text(), box(QStringLiteral("database"))->text(),
            box(QStringLiteral("databaseori"))->text(), box(QStringLiteral("PERIODO"))->text(),
            box(QStringLiteral("MES"))->text()};
}

void CEmpresas::runComparison(bool accounts)
{
    run_.run({CmdEjecutar, CmdComparar, CmdSalir}, [this, accounts] {
        // The plan-of-accounts run reads ChkInsertaPDC and the entries run reads ChkInsertar. The
        // lambda keeps the pointer and reads checkState at each call rather than once, and a
        // partially checked box counts as on.
        QCheckBox* copy = accounts ? ChkInsertaPDC : ChkInsertar;
        engine_.copySwitch = [copy] { return copy->checkState() != Qt::Unchecked; };
        if (accounts)
            engine_.compararPlanDeCuentas(fields());
        else
            engine_.compararAsientos(fields());
    });
}

void CEmpresas::CmdComparar_Click()
{
    runComparison(true);
}

void CEmpresas::CmdEjecutar_Click()
{
    runComparison(false);
}

void CEmpresas::CmdSalir_Click()
{
    close();
}

void CEmpresas::closeEvent(QCloseEvent* event)
{
    // The base handler runs only when RunState allows the close.
    if (run_.allowsClose(event))
        QWidget::closeEvent(event);
}

} // namespace maintenance
