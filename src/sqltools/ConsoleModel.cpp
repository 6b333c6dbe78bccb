#include "sqltools/ConsoleModel.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "sqltools/ScriptText.h"

#include <QFile>

namespace sqltools {

ConsoleModel::ConsoleModel(platform::Services& services, dbaccess::DB_Dll& db) : services_(services), db_(db)
{
}

std::optional<QString> ConsoleModel::readScriptFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeScript(file.readAll());
}

void ConsoleModel::Ejecutar(const QString& editorText, const QString& path, bool permiteDrop,
                            const std::function<void()>& rowAdded)
{
    rows_ = {ConsoleRow{}, ConsoleRow{}};
    result_.reset();
    const auto notify = [&] {
        if (rowAdded)
            rowAdded();
    };
    notify();

    // The text runs from memory: the file the operator chose is only read, never written.
    QString text;
    if (!trimBlanks(editorText).isEmpty()) {
        text = editorText;
    } else if (!trimBlanks(path).isEmpty()) {
        for (;;) {
            if (const auto read = readScriptFile(trimBlanks(path))) {
                text = *read;
                break;
            }
            platform::ErrorRequest error;
            error.number = kFileNotFound;
            error.description = QStringLiteral("No se encontró el archivo ") + path;
            error.routine = QStringLiteral("Ejecutar");
            const int answer = services_.op.errorDialog(error);
            if (answer == platform::Retry)
                continue;
            if (answer != platform::Ignore)
                return;
            break;
        }
        if (text.isEmpty())
            return;
    } else {
        return;
    }

    const QStringList batches = splitConsoleBatches(text);
    db_.EjecutaConsultaSQL(QStringLiteral("SET NOCOUNT ON"));

    ado::Errors& errors = db_.gCnn.Errors();
    QStringList failures;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        const QString& batch = batches[i];
        rows_ << ConsoleRow{QStringLiteral("Exec. ") + QString::number(i), {}, {}};
        notify();
        services_.pump.keepResponsive();
        ConsoleRow& row = rows_.last();
        if (!permiteDrop && batch.contains(QLatin1String("drop "), Qt::CaseInsensitive)) {
            row.outcome = QStringLiteral("IGNORADO...");
        } else {
            // An earlier batch's error must not be shown against this one.
            errors.Clear();
            ado::Recordset rs;
            const ado::Status st = db_.gCnn.Execute(batch, nullptr, &rs);
            if (!errors.isEmpty())
                row.outcome = errors.Item(0).Description;
            else if (!st.ok())
                row.outcome = st.description();
            else
                row.outcome = QStringLiteral("Ejecutado...");
            if (!errors.isEmpty() || !st.ok())
                failures << row.exec + QStringLiteral(": ") + row.outcome;
            if (st.ok() && rs.State() == ado::adStateOpen && rs.Fields().Count() > 0) {
                ConsoleRows found;
                for (int c = 0; c < rs.Fields().Count(); ++c)
                    found.columns << rs.Fields().Item(c)->Name();
                if (!rs.Bof() || !rs.Eof()) {
                    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                        QVariantList values;
                        for (int c = 0; c < found.columns.size(); ++c)
                            values << rs.value(c);
                        found.rows << values;
                    }
                }
                result_ = std::move(found);
            }
        }
        row.text = batch;
        notify();
        services_.pump.keepResponsive();
    }
    // A failed batch must not end under the success text: its error, whole, is what the operator reads.
    if (failures.isEmpty())
        services_.op.message(QStringLiteral("Consulta Ejecutada"), platform::style::OkOnly, QString(),
                             platform::OK);
    else
        services_.op.message(QStringLiteral("La consulta termino con errores:\r\n") +
                                 failures.join(QStringLiteral("\r\n")),
                             platform::style::OkOnly | platform::style::Critical, QString(), platform::OK);
}

void ConsoleLayout::resize(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    editorWidth = width - 150;
    barWidth = width;
    gridWidth = width - 150;
    gridHeight = height - (gridTop + 600);
}

int ConsoleLayout::sizeControls(int y)
{
    const int lower = frameTop + frameHeight + 120;
    const int upper = windowHeight - 720;
    if (y < lower)
        y = lower;
    if (y > upper)
        y = upper;
    editorHeight = y - lower;
    if (editorTop + editorHeight + 120 > y)
        y = editorTop + editorHeight + 120;
    barTop = y;
    barWidth = windowWidth;
    gridTop = y + barHeight + 120;
    gridHeight = windowHeight - (gridTop + 120);
    return y;
}

} // namespace sqltools
