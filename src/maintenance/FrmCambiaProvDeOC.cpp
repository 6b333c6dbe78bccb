/*
 * A modal toolbar screen that moves one purchase order to another supplier. The operator types
 * branch, number and letter, or picks the order in a look-up, and then the supplier. rule() pads
 * and checks each field and fills the two blue description labels. confirmation() builds the
 * question asked before the save. work() then collects UPDATE statements for the order's tables,
 * for the order header with the supplier's data and, possibly after asking, for the receiving
 * report's stock rows. It runs them all in one transaction and clears the form on success.
 */
#include "maintenance/FrmCambiaProvDeOC.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "platform/Text.h"
#include "runtime/Session.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace maintenance {

namespace {

// A numeric text as a number of at least `width` digits; anything else as it stands.
QString zeroPadded(const QString& text, int width)
{
    // For example, "12" at width 4 becomes "0012", and "-3", "A1" or an empty text come back
    // unchanged. A longer number is never cut: 123456 at width 4 stays "123456".
    const auto n = parseInteger(text);
    if (!n || *n < 0)
        return text;
    return QStringLiteral("%1").arg(*n, width, 10, QLatin1Char('0'));
}

// These labels echo the found order or supplier in blue bold text. They are reset to "..."
// whenever nothing valid is shown.
QLabel* descriptionLabel(QWidget* parent, const char* name, const QRect& place)
{
    auto* l =
        make<QLabel>(parent, QString::fromLatin1(name), place.x(), place.y(), place.width(), place.height());
    l->setText(QStringLiteral("..."));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

FrmCambiaProvDeOC::FrmCambiaProvDeOC(runtime::Session& session, dialogs::StyleService* style, Lookup lookup,
                                     std::function<void()> connectionBootstrap, QWidget* parent)
    : ToolbarScreen(session, style, std::move(lookup), parent), bootstrap_(std::move(connectionBootstrap))
{
    setObjectName(QStringLiteral("FrmCambiaProvDeOC"));
    setWindowTitle(QStringLiteral("Cambia Proveedor de una Orden de Compra"));
    buildShell(QRect(105, 75, 5460, 510), QRect(15, 525, 5595, 1605));
    Label1->setText(
        QStringLiteral("Está utilidad sirve para cambiar el proveedor a una Orden de Compra específica."));
    // The order of the addField calls fixes the fields() indices: 0 supplier, 1 branch, 2 number,
    // 3 letter.
    addField(QStringLiteral("PROVEEDORES"), QStringLiteral("PROVEEDOR"), 0, QRect(2175, 960, 1635, 285));
    addField(QStringLiteral("OC"), QStringLiteral("SUCURSAL"), 4, QRect(2160, 150, 495, 285));
    addField(QStringLiteral("OC"), QStringLiteral("NUMERO"), 8, QRect(2655, 150, 855, 285));
    addField(QStringLiteral("OC"), QStringLiteral("LETRA"), 1, QRect(3525, 150, 255, 285));
    lblTitulo[0] = make<QLabel>(Frame1, QStringLiteral("lblTitulo_0"), 150, 1005, 2010, 255);
    lblTitulo[0]->setText(QStringLiteral("Cambiar Proveedor por:"));
    lblTitulo[2] = make<QLabel>(Frame1, QStringLiteral("lblTitulo_2"), 150, 195, 2010, 255);
    lblTitulo[2]->setText(QStringLiteral("Orden de Compra (OC):"));
    lblDatos = descriptionLabel(Frame1, "lblDatos", QRect(435, 495, 5025, 195));
    lblProv = descriptionLabel(Frame1, "lblProv", QRect(450, 1290, 3915, 195));
    // Tab runs branch, number, letter and then supplier, although the supplier field was added
    // first.
    setTabOrder(fields()[1], fields()[2]);
    setTabOrder(fields()[2], fields()[3]);
    setTabOrder(fields()[3], fields()[0]);
    // Load runs inside the constructor, so the connection bootstrap runs before the screen can be
    // shown.
    Form_Load();
}

void FrmCambiaProvDeOC::Form_Load()
{
    if (bootstrap_)
        bootstrap_();
    applyTheme(this, style_);
    setFamilyIcon(this, session_);
}

int FrmCambiaProvDeOC::topDefault() const
{
    // For example, "500" gives 500, while "0", "-5", an empty text or a non-numeric text give
    // 1000.
    const auto n = parseInteger(session_.gTopDefault);
    return n && *n > 0 ? *n : 1000;
}

QString FrmCambiaProvDeOC::orden() const
{
    // The order id is the three texts joined with no separator. After padding, branch 1, number 42
    // and letter A give "00010000042A", the same 4/8/1 layout that lookUp splits.
    return field(QStringLiteral("SUCURSAL"))->text() + field(QStringLiteral("NUMERO"))->text() +
           field(QStringLiteral("letra"))->text();
}

QString FrmCambiaProvDeOC::proveedor() const
{
    return field(QStringLiteral("proveedor"))->text().trimmed();
}

void FrmCambiaProvDeOC::rule(QLineEdit* f, const QString& dataField)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    // Branch and number are only padded. The letter triggers the existence check on the whole
    // order, using the branch and number already entered.
    if (dataField == QLatin1String("SUCURSAL")) {
        f->setText(zeroPadded(f->text(), 4));
    } else if (dataField == QLatin1String("NUMERO")) {
        f->setText(zeroPadded(f->text(), 8));
    } else if (dataField == QLatin1String("LETRA")) {
        ado::Recordset rs;
        if (db.ExisteEnTabla(
                QStringLiteral("CO_OCompraPendientes"), QStringLiteral("OC"), QStringLiteral("TC"), &rs, 8,
                QStringLiteral("TC='OC' AND IDCOMPROBANTE=") + dbaccess::sql::quoted(orden()), true)) {
            // The current supplier code is the pending order's Cuenta, and the name shown next to
            // it comes from the supplier table.
            const QString cuenta = platform::text::nullSafe(rs.value(QStringLiteral("Cuenta")));
            lblDatos->setText(QStringLiteral("Proveedor Actual: (") + cuenta + QStringLiteral(") ") +
                              db.DatosTabla(QStringLiteral("vt_proveedores"), cuenta,
                                            QStringLiteral("Razon_Social"), QStringLiteral("codigo")));
        } else {
            lblDatos->setText(QStringLiteral("..."));
            fail(QStringLiteral("La OC ingresada no es válida o es inexistente"));
        }
    } else if (dataField == QLatin1String("PROVEEDOR")) {
        // The label is reset before any check, so a failed check never leaves the previous
        // supplier's name showing.
        lblProv->setText(QStringLiteral("..."));
        if (f->text().trimmed().isEmpty()) {
            fail(QStringLiteral("Debe informar un proveedor"));
            return;
        }
        ado::Recordset rs;
        if (db.ExisteEnTabla(QStringLiteral("VT_PROVEEDORES"), f->text(), QStringLiteral("CODIGO"), &rs, 8,
                             {}, true))
            lblProv->setText(platform::text::nullSafe(rs.value(QStringLiteral("razon_social"))));
        else
            fail(QStringLiteral("El proveedor informado es inexistente"));
    }
}

bool FrmCambiaProvDeOC::lookUp(const QString& tag)
{
    if (tag == QLatin1String("OC")) {
        // Lists at most topDefault() pending orders and returns the IDCOMPROBANTE of the chosen
        // row.
        const QString id =
            consulta(QStringLiteral("SELECT TOP ") + QString::number(topDefault()) +
                         QStringLiteral(" TC, IDCOMPROBANTE, CUENTA FROM CO_OCompraPendientes "),
                     QStringLiteral("IDCOMPROBANTE"));
        // The id is split 4/8/1 into branch, number and letter. An empty result, when nothing was
        // chosen, empties all three. The letter is then validated, as a typed one would be.
        field(QStringLiteral("SUCURSAL"))->setText(id.mid(0, 4));
        field(QStringLiteral("NUMERO"))->setText(id.mid(4, 8));
        field(QStringLiteral("LETRA"))->setText(id.mid(12, 1));
        ValidaCampo(campo(QStringLiteral("LETRA")));
        moveFocusTo(campo(QStringLiteral("LETRA")));
        return true;
    }
    if (tag == QLatin1String("PROVEEDORES")) {
        field(QStringLiteral("PROVEEDOR"))
            ->setText(consulta(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("CODIGO")));
        return true;
    }
    // Returning false tells the caller this screen has no look-up for the tag.
    return false;
}

QString FrmCambiaProvDeOC::confirmation()
{
    // The supplier name comes from lblProv, so it is whatever the last supplier validation left
    // there, "..." included.
    return QStringLiteral("Este proceso cambiará el proveedor actual de la OC ") + orden() +
           QStringLiteral(" por el seleccionado (") + proveedor() + QStringLiteral(") ") + lblProv->text() +
           QStringLiteral("\r\n¿Confirma?");
}

std::optional<QString> FrmCambiaProvDeOC::work()
{
    using dbaccess::sql::quoted;
    using platform::text::nullSafe;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const QString oc = orden();
    const QString s = proveedor();
    // Every statement for the order's own tables shares this filter on type OC and the order id.
    const QString delOrden = QStringLiteral(" WHERE TC='OC' AND IDCOMPROBANTE=") + quoted(oc);
    QStringList batch;
    // Statements are only collected here, and nothing is written until the transaction at the end.
    // The progress values mark steps of building the batch.
    batch << QStringLiteral("UPDATE C_MV_CPTETAREAS SET CUENTA=") + quoted(s) + delOrden;
    progreso(25);
    batch << QStringLiteral("UPDATE C_MV_CPTE_OBSERV SET CUENTA=") + quoted(s) + delOrden;
    progreso(50);
    batch << QStringLiteral("UPDATE C_MV_CPTEINSUMOS SET CUENTA=") + quoted(s) + delOrden;
    progreso(75);

    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT Razon_Social, CALLE, NUMERO, PISO, DEPARTAMENTO, Telefono, Localidad, "
                       "Provincia, CPostal, Documento_Tipo, Numero_Documento, IVA FROM VT_PROVEEDORES "
                       "WHERE CODIGO=") +
            quoted(s),
        rs, nullptr, 0, 1, -1, true);
    // The header statement is added only when the supplier row could be read.
    if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof())) {
        rs.MoveFirst();
        // The address parts are joined with single spaces and trimmed. CALLE "Mitre", NUMERO "120"
        // and empty PISO and DEPARTAMENTO give "Mitre 120". An empty inner part leaves a double
        // space.
        const auto v = [&rs](const char* name) { return nullSafe(rs.value(QString::fromLatin1(name))); };
        // A missing part of the address leaves the others.
        const QString domicilio = QStringList{v("CALLE"), v("NUMERO"), v("PISO"), v("DEPARTAMENTO")}
                                      .join(QLatin1Char(' '))
                                      .trimmed();
        // Province, document type and IVA condition are written as read, and the other text
        // columns trimmed.
        batch << QStringLiteral("UPDATE C_MV_CPTE SET CUENTA=") + quoted(s) + QStringLiteral(", NOMBRE=") +
                     quoted(v("razon_social").trimmed()) + QStringLiteral(",DOMICILIO=") + quoted(domicilio) +
                     QStringLiteral(",TELEFONO=") + quoted(v("Telefono").trimmed()) +
                     QStringLiteral(",LOCALIDAD=") + quoted(v("Localidad").trimmed()) +
                     QStringLiteral(",IDPROVINCIA=") + quoted(v("Provincia")) +
                     QStringLiteral(",CODIGOPOSTAL=") + quoted(v("CPostal").trimmed()) +
                     QStringLiteral(",DOCUMENTOTIPO=") + quoted(v("Documento_Tipo")) +
                     QStringLiteral(",DOCUMENTONUMERO=") + quoted(v("NUMERO_DOCUMENTO").trimmed()) +
                     QStringLiteral(",CONDICIONIVA=") + quoted(v("iva")) + delOrden;
    }
    db.CierraRecordset(rs);
    progreso(80);

    // Looks up the IDCOMPROBANTE of an IR stock row whose origin is this order. That is the
    // receiving report, or an empty text when none exists.
    const QString ir = db.DatosTabla(QStringLiteral("V_MV_STOCK"), QStringLiteral("OC"),
                                     QStringLiteral("IDCOMPROBANTE"), QStringLiteral("TC_ORIGEN"), 8,
                                     QStringLiteral("TC_ORIGEN='OC' AND IDCOMPROBANTE_ORIGEN=") + quoted(oc) +
                                         QStringLiteral(" AND TC='IR'"));
    // One row per origin document of that report, so the count below is the number of orders the
    // report holds.
    db.AbrirRecordset(
        QStringLiteral("SELECT TC_ORIGEN,IDCOMPROBANTE_ORIGEN FROM V_MV_STOCK WHERE TC='IR' AND "
                       "IDCOMPROBANTE=") +
            quoted(ir) + QStringLiteral(" GROUP BY TC_ORIGEN,IDCOMPROBANTE_ORIGEN"),
        rs, nullptr, 0, 1, -1, true);
    if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof())) {
        // A count of 0 or 1 means the report holds only this order, so its rows change without a
        // question. Otherwise the operator sees the list of orders, and the default answer is No.
        int count = 0;
        QString q;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            ++count;
            q += nullSafe(rs.value(QStringLiteral("IdComprobante_origen"))) + QStringLiteral("\r\n");
        }
        // Asked before anything is written: No leaves the receiving report alone.
        const bool change =
            count <= 1 ||
            session_.op().message(
                QStringLiteral("La OC ") + oc +
                    QStringLiteral(" integra un IR(Informe de Recepción) con las siguientes OCs: \r\n") + q +
                    QStringLiteral("Si cambia el proveedor quedaría un IR con diferentes proveedores."
                                   "\r\n¿Confirma?"),
                platform::style::YesNo | platform::style::Question | platform::style::DefaultButton2,
                QStringLiteral("Atención"), platform::No) == platform::Yes;
        if (change)
            batch << QStringLiteral("UPDATE V_MV_STOCK SET CUENTAPROVEEDOR=") + quoted(s) +
                         QStringLiteral(" WHERE  TC='IR' AND IDCOMPROBANTE=") + quoted(ir) +
                         QStringLiteral(" AND TC_ORIGEN='OC' AND IDCOMPROBANTE_ORIGEN=") + quoted(oc);
    }
    db.CierraRecordset(rs);
    progreso(90);

    // All statements commit or fail together. On an error the message is shown, the fields stay
    // filled and no finish message is returned.
    const std::optional<ado::Error> error = runInTransaction(db, batch);
    if (error) {
        session_.op().message(error->Description, platform::style::Critical | platform::style::OkOnly,
                              QStringLiteral("Atención"), platform::OK);
        return std::nullopt;
    }
    progreso(100);
    // After success the fields and labels are cleared, ready for the next order.
    for (const char* name : {"SUCURSAL", "NUMERO", "LETRA", "PROVEEDOR"})
        field(QString::fromLatin1(name))->clear();
    lblDatos->setText(QStringLiteral("..."));
    lblProv->setText(QStringLiteral("..."));
    return QStringLiteral("Proceso Finalizado");
}

} // namespace maintenance
