/*
 * Builds a toolbar screen that rewrites the unit of measure on the stock movements of one article.
 * The constructor lays out three coded fields and their description labels. `rule` checks the
 * article and the new unit as they are entered and shows their descriptions. `lookUp` fills a
 * field from a look-up list. `confirmation` produces the question shown before a run, and `work`
 * updates the matching movements one by one by ID, counting any that fail.
 */
#include "maintenance/FrmActStockHist.h"

#include "dbaccess/SqlLiterals.h"
#include "maintenance/Common.h"
#include "platform/Text.h"
#include "runtime/Busquedas.h"
#include "runtime/Session.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace maintenance {

using platform::text::padCode;

FrmActStockHist::FrmActStockHist(runtime::Session& session, dialogs::StyleService* style, Lookup lookup,
                                 QWidget* parent)
    : ToolbarScreen(session, style, std::move(lookup), parent)
{
    setObjectName(QStringLiteral("FrmActStockHist"));
    setWindowTitle(QStringLiteral("Actulización de Stock Histórico"));
    buildShell(QRect(0, 90, 5460, 510), QRect(15, 540, 5595, 1605));
    Label1->setText(
        QStringLiteral("Está utilidad sirve para modificar movimientos de Stock Históricos cuyas Unidades "
                       "de Medida fueron cargadas incorrectamente."));
    // The first text is the look-up tag matched in `lookUp`, and the second is the data field
    // matched in `rule`. Both unit fields share the "Unidad" tag.
    addField(QStringLiteral("Articulos"), QStringLiteral("IdArticulo"), 25, QRect(1575, 180, 3840, 285));
    addField(QStringLiteral("Unidad"), QStringLiteral("IdUnidad"), 4, QRect(1575, 780, 630, 285));
    addField(QStringLiteral("Unidad"), QStringLiteral("IdUnidadant"), 4, QRect(3690, 1170, 630, 285));
    Label2 = make<QLabel>(Frame1, QStringLiteral("Label2"), 30, 180, 1545, 345);
    Label2->setText(QStringLiteral("Código de Artículo:"));
    Label3 = make<QLabel>(Frame1, QStringLiteral("Label3"), 30, 825, 1545, 345);
    Label3->setText(QStringLiteral("Unidad de Medida:"));
    Label4 = make<QLabel>(Frame1, QStringLiteral("Label4"), 90, 1080, 3555, 435);
    Label4->setWordWrap(true);
    Label4->setText(QStringLiteral("Unidad de Medida anterior (si no informa cambia todas):"));
    lblArt = make<QLabel>(Frame1, QStringLiteral("lblArt"), 105, 525, 5355, 225);
    lblArt->setAlignment(Qt::AlignCenter);
    QPalette p = lblArt->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xC0));
    lblArt->setPalette(p);
    QFont f = lblArt->font();
    f.setBold(true);
    lblArt->setFont(f);
    lblUD = make<QLabel>(Frame1, QStringLiteral("lblUD"), 2280, 870, 3195, 195);
    for (QLabel* l : {lblArt, lblUD})
        l->setText(QStringLiteral("..."));
    // Runs last, once every widget exists, so the icon and theme reach all of them.
    Form_Load();
}

void FrmActStockHist::Form_Load()
{
    setFamilyIcon(this, session_);
    applyTheme(this, style_);
}

QString FrmActStockHist::articulo() const
{
    return padCode(field(QStringLiteral("IDARTICULO"))->text(), platform::text::ArticleCodeWidth);
}

QString FrmActStockHist::unidad() const
{
    return padCode(field(QStringLiteral("IDUNIDAD"))->text(), platform::text::UnitCodeWidth);
}

void FrmActStockHist::rule(QLineEdit* f, const QString& dataField)
{
    // Resetting the label first means a failed check never leaves the previous description
    // showing.
    if (dataField == QLatin1String("IdArticulo")) {
        lblArt->setText(QStringLiteral("..."));
        if (f->text().trimmed().isEmpty()) {
            fail(QStringLiteral("Debe ingresar un código de Artículo"));
            return;
        }
        QString codigo = articulo();
        ado::Recordset rs;
        bool porCodigo = false;
        QString descripcion, udBase, lote;
        double cantidad = 0, importe = 0;
        int modo = 0;
        // Only the record set of this call is used, to show the article's description.
        if (ModGlobal::ExisteArticulo(session_, codigo, rs, true, porCodigo, descripcion, {}, udBase, {},
                                      cantidad, importe, lote, {}, modo))
            lblArt->setText(platform::text::nullSafe(rs.value(QStringLiteral("Descripcion"))).trimmed());
        else
            fail(QStringLiteral("El artículo ingresado es inexistente"));
    } else if (dataField == QLatin1String("IdUnidad")) {
        // The previous unit (IdUnidadant) gets no check here. It only narrows the update in
        // `work`.
        lblUD->setText(QStringLiteral("..."));
        if (f->text().trimmed().isEmpty()) {
            fail(QStringLiteral("Debe ingresar una Unidad de Medida"));
            return;
        }
        ado::Recordset rs;
        if (session_.gBaseDatos().ExisteEnTabla(QStringLiteral("V_TA_UNIDAD"), unidad(),
                                                QStringLiteral("IDUNIDAD"), &rs, 8, {}, true))
            lblUD->setText(platform::text::nullSafe(rs.value(QStringLiteral("Descripcion"))).trimmed());
        else
            fail(QStringLiteral("La Unidad de Medida ingresada es inexistente"));
    }
}

bool FrmActStockHist::lookUp(const QString& tag)
{
    if (tag == QLatin1String("Articulos")) {
        field(QStringLiteral("IdArticulo"))
            ->setText(consulta(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("Idarticulo")));
        return true;
    }
    if (tag == QLatin1String("Unidad")) {
        // The previous unit's look-up fills its own field.
        QLineEdit* target = fields()[IndiceActual] == field(QStringLiteral("IdUnidadant"))
                                ? field(QStringLiteral("IdUnidadant"))
                                : field(QStringLiteral("IdUnidad"));
        target->setText(consulta(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("IdUnidad")));
        return true;
    }
    return false;
}

QString FrmActStockHist::confirmation()
{
    // The article code is trimmed for the text, while the unit keeps its padded width.
    return QStringLiteral("Este proceso cambiará para el artículo ") + articulo().trimmed() +
           QStringLiteral(" la unidad de medida actual por la seleccionada (") + unidad() +
           QStringLiteral(") en todas sus apariciones\r\n¿Confirma?");
}

std::optional<QString> FrmActStockHist::work()
{
    using dbaccess::sql::quoted;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const QString u = unidad();
    // Movements already in the new unit are left out. With new unit "UN" and previous unit "CJ",
    // only the "CJ" movements are selected. With no previous unit, every other unit is selected.
    QString sql = QStringLiteral("SELECT * FROM V_MV_STOCK WHERE IDARTICULO=") + quoted(articulo()) +
                  QStringLiteral(" AND IDUNIDAD<>") + quoted(u);
    const QString anterior = field(QStringLiteral("IdUnidadant"))->text();
    if (!anterior.trimmed().isEmpty())
        sql += QStringLiteral(" AND IDUNIDAD=") + quoted(padCode(anterior, platform::text::UnitCodeWidth));
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    int failures = 0;
    if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof())) {
        const double total = double(rs.RecordCount());
        qint32 n = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            // Keeps the window responsive between the per-row updates.
            session_.services.pump.keepResponsive();
            ++n;
            // With 4 rows, progress reports 25, 50, 75 and 100.
            progreso(n * 100.0 / total);
            bool ok = false;
            const qlonglong id = rs.value(QStringLiteral("ID")).toLongLong(&ok);
            // A non-numeric ID and a refused update each count as one failure, and the walk
            // carries on with the next row.
            if (!ok || runChecked(db, QStringLiteral("UPDATE V_MV_STOCK SET IDUNIDAD=") + quoted(u) +
                                          QStringLiteral(" WHERE ID=") + QString::number(id)))
                ++failures;
        }
    }
    db.CierraRecordset(rs);
    // The returned text is the final message, including the failure count when that count is not
    // zero.
    if (failures == 0)
        return QStringLiteral("Proceso Finalizado");
    return QStringLiteral("Proceso Finalizado. No se pudieron actualizar ") + QString::number(failures) +
           QStringLiteral(" movimientos.");
}

} // namespace maintenance
