#include "sqltools/ConsoleModel.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/ado/Recordset.h"
#include "platform/Services.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptSession.h"
#include "sqltools/ScriptText.h"

#include <QFile>
#include <QScopeGuard>

namespace sqltools {

ConsoleRows::ConsoleRows(std::unique_ptr<ado::Recordset> rs) : rs_(std::move(rs))
{
    ado::Fields& fields = rs_->Fields();
    for (int c = 0; c < fields.Count(); ++c) {
        names_ << fields.Item(c)->Name();
        shown_ << dbaccess::shownColumn(*fields.Item(c));
    }
}

ConsoleRows::ConsoleRows(ConsoleRows&&) noexcept = default;
ConsoleRows& ConsoleRows::operator=(ConsoleRows&&) noexcept = default;
ConsoleRows::~ConsoleRows() = default;

qint64 ConsoleRows::rowCount() const
{
    return std::max<qint64>(0, rs_->RecordCount());
}

QVariant ConsoleRows::value(qint64 row, int column) const
{
    return rs_->valueAt(row, column);
}

QString ConsoleRows::text(qint64 row, int column) const
{
    return column >= 0 && column < shown_.size() ? dbaccess::shownValue(value(row, column), shown_[column])
                                                 : QString();
}

bool ConsoleRows::isNumber(int column) const
{
    if (column < 0 || column >= shown_.size())
        return false;
    switch (shown_[column].type) {
    case ado::adTinyInt:
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adBigInt:
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
    case ado::adUnsignedInt:
    case ado::adUnsignedBigInt:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adNumeric:
        return true;
    case ado::adEmpty:
        break;
    default:
        return false;
    }
    if (rowCount() == 0)
        return false;
    switch (value(0, column).typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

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

void ConsoleModel::addErrors(qsizetype batchStart)
{
    // The embedded engine tells how many of the batch's messages came before an error that ended only its
    // statement; a server's diagnostics come in their order, messages among them.
    const ado::Errors& errors = db_.gCnn.Errors();
    qsizetype placed = 0;
    for (int i = 0; i < errors.Count(); ++i) {
        const ado::Error& e = errors.Item(i);
        QString line = e.informational() || e.NativeError == 0
                           ? e.Description
                           : QStringLiteral("Msg %1: %2").arg(e.NativeError).arg(e.Description);
        if (cancelledHere(e))
            line = cancelledText();
        const qsizetype at = e.messagesBefore >= 0 ? batchStart + e.messagesBefore + placed : messages_.size();
        messages_.insert(std::min(at, messages_.size()), line);
        ++placed;
    }
    if (placed > 0)
        ++errorsPlaced_;
}

bool ConsoleModel::cancelledHere(const ado::Error& e) const
{
    return cancelled_ && e.Number == ado::errnum::OperationCancelled;
}

void ConsoleModel::cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    db_.gCnn.Cancel();
}

void ConsoleModel::Ejecutar(const QString& editorText, const QString& path, bool permiteDrop,
                            const std::function<void()>& rowAdded, const std::function<void()>& whileRunning,
                            const std::function<void()>& runEnded)
{
    rows_ = {ConsoleRow{}, ConsoleRow{}};
    messages_.clear();
    batchMessagesFrom_ = 0;
    results_.clear();
    cancelled_ = false;
    running_ = true;
    const auto notify = [&] {
        if (rowAdded)
            rowAdded();
    };
    // The batch's messages as they come; the window shows them at once.
    const ado::Connection::InfoMessage listening = db_.gCnn.infoMessage();
    db_.gCnn.setInfoMessage([&](const ado::Error& m) {
        if (listening)
            listening(m);
        messages_ << m.Description; // masked by the connection with what the batch holds secret
        notify();
    });
    db_.gCnn.setWhileRunning(whileRunning);
    const auto ended = qScopeGuard([&] {
        db_.gCnn.setWhileRunning({});
        db_.gCnn.setInfoMessage(listening);
        running_ = false;
        executing_ = false;
    });
    notify();

    const QString text = consoleScriptText(editorText, path);
    if (text.isEmpty())
        return;

    const QStringList batches = splitConsoleBatches(text);
    // What the text sets, the console's own SET NOCOUNT ON included, ends with it.
    ScriptSession settings(db_);
    settings.note(text);
    settings.noteOwnOptions();
    settings.take();
    db_.EjecutaConsultaSQL(QStringLiteral("SET NOCOUNT ON"));

    ConsoleTally tally;
    for (qsizetype i = 0; i < batches.size() && !cancelled_; ++i) {
        const QString& batch = batches[i];
        rows_ << ConsoleRow{QStringLiteral("Exec. ") + QString::number(i), {}, {}};
        batchMessagesFrom_ = messages_.size();
        notify();
        services_.pump.keepResponsive();
        ConsoleRow& row = rows_.last();
        if (!permiteDrop && batch.contains(QLatin1String("drop "), Qt::CaseInsensitive)) {
            row.outcome = QStringLiteral("IGNORADO...");
            tally.refused << row.exec + QStringLiteral(": ") + row.outcome;
        } else {
            runConsoleBatch(batch, row, tally);
        }
        row.text = batch;
        notify();
        services_.pump.keepResponsive();
    }
    settings.giveBack();
    if (runEnded)
        runEnded();
    // The operator stopped the run: the window says so; no box asks for a click.
    if (!cancelled_)
        tellConsoleRunEnd(tally);
}

QString ConsoleModel::consoleScriptText(const QString& editorText, const QString& path)
{
    // The text runs from memory: the file the operator chose is only read, never written.
    if (!trimBlanks(editorText).isEmpty())
        return editorText;
    if (trimBlanks(path).isEmpty())
        return {};
    for (;;) {
        if (const auto read = readScriptFile(trimBlanks(path)))
            return *read;
        platform::ErrorRequest error;
        error.number = kFileNotFound;
        error.description = QStringLiteral("No se encontró el archivo ") + path;
        error.routine = QStringLiteral("Ejecutar");
        if (services_.op.errorDialog(error) != platform::Retry)
            return {};
    }
}

void ConsoleModel::runConsoleBatch(const QString& batch, ConsoleRow& row, ConsoleTally& tally)
{
    ado::Errors& errors = db_.gCnn.Errors();
    // An earlier batch's error must not be shown against this one.
    errors.Clear();
    auto rs = std::make_unique<ado::Recordset>();
    executing_ = true;
    const ado::Status st = db_.gCnn.Execute(batch, nullptr, rs.get());
    executing_ = false;
    addErrors(batchMessagesFrom_);
    if (!errors.isEmpty())
        row.outcome = cancelledHere(errors.Item(0)) ? cancelledText() : errors.Item(0).Description;
    else if (!st.ok())
        row.outcome = st.description();
    else
        row.outcome = QStringLiteral("Ejecutado...");
    if (!errors.isEmpty() || !st.ok())
        tally.failures << row.exec + QStringLiteral(": ") + row.outcome;
    // A failed batch shows what it returned before its error too.
    if (rs->State() == ado::adStateOpen && rs->Fields().Count() > 0)
        results_.push_back({row.exec, ConsoleRows(std::move(rs))});
}

void ConsoleModel::tellConsoleRunEnd(const ConsoleTally& tally)
{
    // A batch that failed or was refused must not end under the success text: what did not run, whole, is
    // what the operator reads.
    if (tally.failures.isEmpty() && tally.refused.isEmpty()) {
        services_.op.message(QStringLiteral("Consulta Ejecutada"), platform::style::OkOnly, QString(),
                             platform::OK);
        return;
    }
    QStringList lines = tally.failures;
    if (!tally.refused.isEmpty())
        lines << tally.refused
              << QStringLiteral("(IGNORADO: el lote contiene DROP y \"Permite DROP\" no está marcado)");
    const bool failed = !tally.failures.isEmpty();
    services_.op.message((failed ? QStringLiteral("La consulta terminó con errores:")
                                 : QStringLiteral("La consulta terminó sin ejecutar todos sus lotes:")) +
                             QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")),
                         platform::style::OkOnly |
                             (failed ? platform::style::Critical : platform::style::Exclamation),
                         QString(), platform::OK);
}

void ConsoleLayout::resize(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    editorWidth = width - 150;
    barWidth = width;
    gridWidth = width - 150;
    gridHeight = height - (gridTop + kStateRow);
}

int ConsoleLayout::sizeControls(int y)
{
    const int lower = frameTop + frameHeight + 120;
    const int upper = windowHeight - (600 + kStateRow);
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
    gridHeight = windowHeight - (gridTop + kStateRow);
    return y;
}

} // namespace sqltools
