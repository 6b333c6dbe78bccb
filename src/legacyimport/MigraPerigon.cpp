/*
 * Runs the legacy import. VerDatos builds the file paths from a folder. ActualizarDatos checks the
 * code page, then hands each step that makeSteps returns to runStep in turn and records how each
 * ended in ends_. runStep opens the step's fixed-length record file, checks the step's tables and
 * columns, calls prepare and begin, then feeds records numbered from 1 to step.record and reports
 * progress after each. A failing item goes to the operator through one dialog: Retry repeats it,
 * Ignore moves on, and any other answer abandons the step.
 */
#include "legacyimport/MigraPerigon.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "legacyimport/ImportSteps.h"
#include "platform/Operator.h"
#include "platform/Paths.h"
#include "runtime/Session.h"

#include <cmath>

namespace legacyimport {

namespace {

// The routine name carried by every failure built here and by the error dialog.
const QString kRoutine = QStringLiteral("ActualizarDatos");

// The import asks about every failure itself, once: the layer's own dialog would come first.
class QuietLayer {
public:
    // Turns the layer's messages off for the object's lifetime and restores the saved value on
    // destruction, so an early return still restores it and a nested use keeps the outer setting;
    // copying is deleted so only one object restores.
    explicit QuietLayer(dbaccess::DB_Dll& db) : db_(db), saved_(db.SinMensajes) { db_.SinMensajes = true; }
    ~QuietLayer() { db_.SinMensajes = saved_; }
    QuietLayer(const QuietLayer&) = delete;
    QuietLayer& operator=(const QuietLayer&) = delete;

private:
    dbaccess::DB_Dll& db_;
    bool saved_;
};

} // namespace

void LegacyFiles::VerDatos(const QString& carpeta)
{
    // Trimming first means a folder of blanks gives empty paths, just like an empty folder;
    // "C:\datos" becomes "C:\datos\" and then "C:\datos\QZLRUB.DAT".
    const QString folder = carpeta.trimmed();
    CarpetaDatos = folder.isEmpty() ? QString() : platform::withTrailingSeparator(folder);
    const auto path = [this](const char* name) {
        return CarpetaDatos.isEmpty() ? QString() : CarpetaDatos + QString::fromLatin1(name);
    };
    ArchivoCLI = path("QZLCLI.DAT");
    ArchivoPVD = path("QZLPVD.DAT");
    ArchivoITM = path("QZLITM.DAT");
    ArchivoRUB = path("QZLRUB.DAT");
    ArchivoREC = path("QZLREC.DAT");
    ArchivoPRO = path("QZLPRO.DAT");
    ArchivoMLI = path("QZLMLI.DAT");
}

QString archivoDePaso(const LegacyFiles& files, int box)
{
    switch (box) {
    case 0:
        return files.ArchivoRUB;
    case 1:
        return files.ArchivoITM;
    case 2:
        return files.ArchivoMLI;
    case 3:
        return files.ArchivoREC;
    case 4:
        return files.ArchivoPVD;
    // A box outside 0 to 4 has no file and gets an empty path.
    default:
        return {};
    }
}

QString avisoNoEncontrado(int box, const QString& path)
{
    static const char* const kQue[] = {"Rubros", "Articulos", "Movimientos", "Recibos", "Proveedores"};
    // The names follow the box order of archivoDePaso; a box out of range leaves the file kind
    // blank instead of reading past the table.
    const QString que = box >= 0 && box < 5 ? QString::fromLatin1(kQue[box]) : QString();
    return QStringLiteral("No se ha encontrado el Archivo de ") + que + QStringLiteral(": ") + path +
           QStringLiteral(" Verifique la Configuración");
}

double valorNumerico(const QString& text)
{
    return dbaccess::sql::leadingNumber(text);
}

std::optional<qint64> numeroProveedor(double valor)
{
    constexpr double kLargest = 99999999;
    // The negated range test also rejects NaN, because every comparison with NaN is false; 0,
    // 100000000 and 12.5 all give nothing.
    if (!(valor >= 1 && valor <= kLargest) || valor != std::floor(valor))
        return std::nullopt;
    return qint64(valor);
}

QString cuentaProveedor(const QString& titulo, qint64 numero)
{
    // rightJustified pads but never cuts: 7 becomes "0007" and 123456 stays as it is, so heading "
    // PRV " with 7 gives "PRV0007".
    const QString digits = QString::number(numero).rightJustified(4, QLatin1Char('0'));
    return (titulo.trimmed() + digits).trimmed();
}

ImportRun::ImportRun(runtime::Session& session, const LegacyFiles& files, QString tituloProveedor)
    : session_(session), files_(files), titulo_(std::move(tituloProveedor)),
      text_(LegacyText::fromSettings(session.settings()))
{
}

ImportRun::~ImportRun() = default;

dbaccess::DB_Dll& ImportRun::db() const
{
    return session_.gBaseDatos();
}

ado::Status ImportRun::open(ado::Recordset& rs, const QString& sql, bool forWriting)
{
    dbaccess::DB_Dll& d = db();
    QuietLayer quiet(d);
    // Errors are cleared first so an error left by an earlier call is not reported as this one's.
    d.gCnn.Errors().Clear();
    // A recordset for writing gets a dynamic cursor with optimistic locking; one for reading gets
    // a forward-only, read-only cursor.
    d.AbrirRecordset(sql, rs, nullptr, forWriting ? ado::adOpenDynamic : ado::adOpenForwardOnly,
                     forWriting ? ado::adLockOptimistic : ado::adLockReadOnly, -1, true);
    if (rs.State() == ado::adStateOpen)
        return {};
    if (!d.gCnn.Errors().isEmpty())
        return ado::Status(d.gCnn.Errors().Item(0));
    // Reached when the recordset did not open and the connection recorded no error, so the failure
    // still names the statement.
    return ado::Status::fail(ado::errnum::ObjectClosed, QStringLiteral("No se pudo abrir: ") + sql, kRoutine);
}

void ImportRun::message(const QString& text)
{
    session_.op().message(text, platform::style::Information | platform::style::OkOnly,
                          QStringLiteral("Atención"), platform::OK);
}

ado::Status ImportRun::badRecord(qint64 i, const QString& noun, const QString& why)
{
    // The language's "type mismatch": the field holds no value of the kind the step needs.
    constexpr int kTypeMismatch = 13;
    // Gives, for example, "Registro 3 de Proveedores: <why>; no se importa".
    return ado::Status::fail(kTypeMismatch,
                             QStringLiteral("Registro ") + QString::number(i) + QStringLiteral(" de ") +
                                 noun + QStringLiteral(": ") + why + QStringLiteral("; no se importa"),
                             kRoutine);
}

int ImportRun::askAbout(const ado::Status& error)
{
    return dbaccess::errorDialog(session_.op(), error, kRoutine);
}

bool ImportRun::tablesReady(const ImportStep& step)
{
    dbaccess::DB_Dll& d = db();
    // The tables are checked in order. Every missing column of one table goes into a single
    // message, and the first table with a problem ends the check.
    for (const auto& [table, columns] : step.tables()) {
        QString problem;
        if (!d.ExisteTablaDB(table)) {
            problem = QStringLiteral("no existe la tabla ") + table;
        } else {
            QStringList missing;
            for (const QString& c : columns)
                if (!d.ExisteCampoDB(table, c))
                    missing << c;
            if (!missing.isEmpty())
                problem = QStringLiteral("a la tabla ") + table + QStringLiteral(" le faltan las columnas ") +
                          missing.join(QStringLiteral(", "));
        }
        // One notice for the step, rather than a failure for every record.
        if (!problem.isEmpty()) {
            message(QStringLiteral("No se importan los ") + step.noun() + QStringLiteral(": ") + problem +
                    QLatin1Char('.'));
            return false;
        }
    }
    return true;
}

ImportRun::StepEnd ImportRun::runStep(ImportStep& step)
{
    const QString path = archivoDePaso(files_, step.box());
    RecordFile file(path, step.recordLength());
    // The file is opened before the tables are checked, so a missing file gives only the not-found
    // notice. prepare runs only when the tables are ready.
    if (!file.open()) {
        message(avisoNoEncontrado(step.box(), path));
        return StepEnd::Skipped;
    }
    if (!tablesReady(step) || !step.prepare())
        return StepEnd::Skipped;

    // Retry repeats the item, Ignore passes it over, Abort leaves the step.
    const auto attempt = [&](const std::function<ado::Status()>& item) {
        for (;;) {
            const ado::Status st = item();
            if (st.ok())
                return true;
            // The half-written row is dropped before asking, so Retry starts the item clean and
            // Ignore leaves nothing pending.
            step.cancelPending();
            const int answer = askAbout(st);
            if (answer == platform::Retry)
                continue;
            return answer == platform::Ignore;
        }
    };
    // begin's failure is offered like a record's; any answer but Retry or Ignore leaves before any
    // record is read.
    if (!attempt([&] { return step.begin(); }))
        return StepEnd::Abandoned;
    // With no whole record, n is 0: the loop does not run, but the end notice still shows and the
    // step counts as Done.
    const qint64 n = file.count();
    const QString of =
        QStringLiteral(" de ") + QString::number(n) + QLatin1Char(' ') + step.noun() + QStringLiteral("...");
    for (qint64 i = 1; i <= n; ++i) {
        session_.services.pump.keepResponsive();
        const bool done = attempt([&] {
            const QByteArray bytes = file.read(i);
            // An unreadable record becomes failure 62, offered like any other, so Retry reads it
            // again.
            if (bytes.isEmpty())
                return ado::Status::fail(62,
                                         QStringLiteral("No se pudo leer el registro ") + QString::number(i) +
                                             QStringLiteral(" de ") + path,
                                         kRoutine);
            return step.record(i, bytes);
        });
        if (!done)
            return StepEnd::Abandoned;
        // progress is optional; a line reads like "Actualizando 3 de 120 Rubros..." followed by
        // step.detail.
        if (progress)
            progress(QStringLiteral("Actualizando ") + QString::number(i) + of + step.detail);
    }
    if (!step.endNotice().isEmpty())
        session_.op().message(step.endNotice(), platform::style::OkOnly, QString(), platform::OK);
    return StepEnd::Done;
}

void ImportRun::ActualizarDatos(const ImportSelection& selection)
{
    // ends_ reflects only this run; an unknown code page stops the run before any step and leaves
    // ends_ empty.
    ends_.clear();
    if (!text_.known()) {
        session_.op().message(
            QStringLiteral("No se puede iniciar la migración: la página de códigos \"") + text_.codePage() +
                QStringLiteral("\" del valor CodePage de la sección [LegacyImport] no es "
                               "conocida. Corrija la configuración (por ejemplo "
                               "windows-1252)."),
            platform::style::Critical | platform::style::OkOnly, QStringLiteral("Atención"), platform::OK);
        return;
    }
    // A skipped or abandoned step does not stop the steps after it.
    for (const auto& step : makeSteps(*this, selection))
        ends_.append({step->noun(), runStep(*step)});
}

} // namespace legacyimport
