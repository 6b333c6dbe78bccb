#include "sqltools/ScriptText.h"

#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "platform/SqlStatements.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <algorithm>

namespace sqltools {

namespace {

using platform::text::kCrLf;

bool startsWith(const QByteArray& bytes, const char* mark, int n)
{
    return bytes.size() >= n && bytes.left(n) == QByteArray(mark, n);
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes, bool* failed)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

} // namespace

QString decodeScript(const QByteArray& bytes)
{
    if (startsWith(bytes, "\xFF\xFE", 2))
        return decodeWith(QStringConverter::Utf16LE, bytes.mid(2), nullptr);
    if (startsWith(bytes, "\xFE\xFF", 2))
        return decodeWith(QStringConverter::Utf16BE, bytes.mid(2), nullptr);
    const bool marked = startsWith(bytes, "\xEF\xBB\xBF", 3);
    bool failed = false;
    const QString utf8 = decodeWith(QStringConverter::Utf8, marked ? bytes.mid(3) : bytes, &failed);
    if (!failed)
        return utf8;
    return platform::fromWindows1252(bytes);
}

QList<QStringView> lineViews(const QString& text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << QStringView(text).mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << QStringView(text).mid(start);
    return lines;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    for (QStringView line : lineViews(text))
        lines << line.toString();
    return lines;
}

QString trimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

bool isSeparatorLine(const QString& line)
{
    const QString t = trimBlanks(line);
    return t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0 || t == QLatin1String("/");
}

void addBatchLine(QStringList& batches, const QString& line)
{
    if (isSeparatorLine(line)) {
        batches.last().squeeze(); // grown line by line, a big batch would hold up to twice its size
        batches << QString();
    } else if (!trimBlanks(line).isEmpty()) {
        batches.last() += line + kCrLf;
    }
}

QStringList splitBatches(const QStringList& lines)
{
    QStringList batches{QString()};
    for (const QString& line : lines)
        addBatchLine(batches, line);
    batches.last().squeeze();
    return batches;
}

QStringList splitConsoleBatches(const QString& text)
{
    QStringList batches{QString()};
    for (const QString& line : splitLines(text)) {
        if (trimBlanks(line).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            batches << QString();
        else
            batches.last() += line + kCrLf;
    }
    return batches;
}

bool holdsPlaceholder(const QString& text)
{
    static const QLatin1String names[] = {QLatin1String("<DATE>"), QLatin1String("<NOW>"),
                                          QLatin1String("<DATE+YEAR>"), QLatin1String("<DATE-YEAR>"),
                                          QLatin1String("<DATABASE>")};
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0;
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringView rest = QStringView(text).mid(at);
        for (const QLatin1String& name : names)
            if (rest.startsWith(name, Qt::CaseInsensitive))
                return true;
    }
    return false;
}

QString substitutePlaceholders(const QString& text, const QDateTime& now, const QString& databaseName,
                               const DateForms& forms)
{
    using platform::text::replaceAll;
    // Cheap exit: most batches hold no placeholder at all.
    if (!holdsPlaceholder(text))
        return text;
    const QDate firstOfMonth(now.date().year(), now.date().month(), 1);
    QString out = replaceAll(text, QStringLiteral("<DATE>"), now.date().toString(forms.shortDate));
    out = replaceAll(out, QStringLiteral("<NOW>"),
                     now.toString(forms.shortDate + QLatin1Char(' ') + forms.time));
    out = replaceAll(out, QStringLiteral("<DATE+YEAR>"), firstOfMonth.addYears(1).toString(forms.shortDate));
    out = replaceAll(out, QStringLiteral("<DATE-YEAR>"), firstOfMonth.addYears(-1).toString(forms.shortDate));
    out = replaceAll(out, QStringLiteral("<DATABASE>"), databaseName.toUpper());
    return out;
}

bool lineNeedsDropCode(const QString& line)
{
    if (!platform::text::containsAnyCi(line, {QLatin1String("drop table"), QLatin1String("truncate table")}))
        return false;
    const auto has = [&line](const char* what) {
        return platform::text::containsCi(line, QLatin1String(what));
    };
    return !has("TRUNCATE TABLE AC_VentasFormTStock") && !has("TRUNCATE TABLE MA_CUENTAS_SALDOS") &&
           !has("DROP TABLE #TTEmp");
}

bool isSupervisorCode(const QString& typed, const QString& code)
{
    return typed.compare(code, Qt::CaseInsensitive) == 0;
}

QString restrictedAccountsView(bool confidential)
{
    if (confidential)
        return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") +
               QStringLiteral(" SELECT MA_CUENTAS.* ") +
               QStringLiteral(" FROM MA_CUENTAS_USUARIOS INNER JOIN ") + QStringLiteral(" MA_CUENTAS ON  ") +
               QStringLiteral(" MA_CUENTAS_USUARIOS.Cuenta = MA_CUENTAS.CODIGO INNER  ") +
               QStringLiteral(" Join TA_USUARIOS ON ") +
               QStringLiteral(" MA_CUENTAS_USUARIOS.GrupoUser = TA_USUARIOS.Grupo  ") +
               QStringLiteral(" Where (TA_USUARIOS.Nombre = SYSTEM_USER)");
    return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") +
           QStringLiteral(" SELECT * ") + QStringLiteral(" FROM MA_CUENTAS");
}

bool replacesAccountsView(const QString& path, const QString& batch)
{
    return (path.contains(QLatin1String("VISTAS"), Qt::CaseInsensitive) ||
            path.contains(QLatin1String("COMPLETO"), Qt::CaseInsensitive)) &&
           batch.contains(QLatin1String("CREATE VIEW dbo.SS_MA_CUENTAS"), Qt::CaseInsensitive);
}

QString scriptErrorFilePath(const QString& folder, const QTime& time)
{
    return platform::withTrailingSeparator(folder) + QStringLiteral("Script") + QString::number(time.hour()) +
           QString::number(time.minute()) + QString::number(time.second()) + QStringLiteral(".TXT");
}

QString scriptErrorRecord(const QDateTime& when, int nativeError, const QString& description,
                          const QString& statement, const DateForms& forms)
{
    return scriptErrorRecord(when, {ScriptErrorLine{nativeError, description}}, statement, forms);
}

QString scriptErrorRecord(const QDateTime& when, const QList<ScriptErrorLine>& errors,
                          const QString& statement, const DateForms& forms)
{
    const QString stars(112, QLatin1Char('*'));
    QString record = stars + kCrLf + when.toString(forms.shortDate) + QStringLiteral(" - ") +
                     when.toString(forms.time) + kCrLf;
    for (const ScriptErrorLine& e : errors)
        record += QStringLiteral("  Error ") + QString::number(e.nativeError) + QLatin1Char(' ') +
                  platform::maskSecretsOf(e.description, statement) + kCrLf;
    return record + stars + kCrLf + platform::maskSecrets(statement) + kCrLf + stars + kCrLf;
}

bool isQuietError(int nativeError)
{
    switch (nativeError) {
    case 208:
    case 1779:
    case 1781:
    case 1913:
    case 2714:
    case 2729:
        return true;
    default:
        return false;
    }
}

namespace {

using platform::sql::Token;

// A name's last part, upper-case: dbo.T, [T], master..xp_cmdshell.
QString lastNamePart(const std::vector<Token>& t, int from, int end, int* after)
{
    QString name;
    int k = from;
    while (k < end && (t[k].isName() || t[k].isOp("."))) {
        if (t[k].isName())
            name = t[k].text.toUpper();
        ++k;
    }
    if (after)
        *after = k;
    return name;
}

// The server's procedures that reach outside the database: its options, logins, files and processes.
bool serverProcedure(const QString& name)
{
    static const char* const kWhole[] = {"SP_CONFIGURE", "SP_DEFAULTDB",  "SP_PASSWORD",    "SP_ADDLOGIN",
                                         "SP_DROPLOGIN", "SP_GRANTLOGIN", "SP_REVOKELOGIN", "SP_ATTACH_DB",
                                         "SP_DETACH_DB", "SP_RENAMEDB",   "SP_DBOPTION"};
    if (name.startsWith(QLatin1String("XP_")) || name.startsWith(QLatin1String("SP_OA")) ||
        name.startsWith(QLatin1String("SP_ADDSRVROLE")) || name.startsWith(QLatin1String("SP_DROPSRV")))
        return true;
    for (const char* w : kWhole)
        if (name == QLatin1String(w))
            return true;
    return false;
}

bool outsideStatement(const std::vector<Token>& t, int from, int end)
{
    const Token& w = t[from];
    if (w.is("BACKUP") || w.is("RESTORE") || w.is("RECONFIGURE"))
        return true;
    if ((w.is("CREATE") || w.is("ALTER") || w.is("DROP")) && from + 1 < end)
        return t[from + 1].is("DATABASE") || t[from + 1].is("LOGIN") || t[from + 1].is("FULLTEXT");
    int k = from;
    if (w.is("EXEC") || w.is("EXECUTE")) {
        ++k;
        // EXEC @rc = name
        if (k + 1 < end && t[k].kind == Token::Variable && t[k + 1].isOp("="))
            k += 2;
    }
    // a procedure called by its name alone as a batch's first statement
    return k < end && t[k].isName() && serverProcedure(lastNamePart(t, k, end, nullptr));
}

bool isModuleStatement(const std::vector<Token>& t, int from, int end)
{
    if (from + 1 >= end || !(t[from].is("CREATE") || t[from].is("ALTER")))
        return false;
    const Token& what = t[from + 1];
    return what.is("PROCEDURE") || what.is("PROC") || what.is("FUNCTION") || what.is("TRIGGER") ||
           what.is("VIEW");
}

} // namespace

BatchStatements readBatchStatements(const QString& batch)
{
    // Most batches hold none of the words such a statement begins with: they are not read.
    BatchStatements out;
    if (!platform::text::containsAnyCi(
            batch, {QLatin1String("DATABASE"), QLatin1String("BACKUP"), QLatin1String("RESTORE"),
                    QLatin1String("RECONFIGURE"), QLatin1String("FULLTEXT"), QLatin1String("LOGIN"),
                    QLatin1String("SP_"), QLatin1String("XP_"), QLatin1String("DROP")}))
        return out;
    const std::vector<Token> t = platform::sql::tokenize(batch).tokens;
    const std::vector<std::pair<int, int>> spans = platform::sql::statementSpans(t);
    // A module's body runs when the module is called, not when it is made.
    if (!spans.empty() && isModuleStatement(t, spans.front().first, spans.front().second))
        return out;
    for (const auto& [from, end] : spans) {
        out.outside = out.outside || outsideStatement(t, from, end);
        out.drops = out.drops || (t[from].is("DROP") && from + 1 < end && t[from + 1].kind == Token::Word);
    }
    return out;
}

bool failedAtItsFirstChange(const QString& batch, const QString& message)
{
    const qsizetype open = message.indexOf(QLatin1Char('\''));
    const qsizetype close = open < 0 ? -1 : message.indexOf(QLatin1Char('\''), open + 1);
    if (close <= open + 1)
        return false;
    const std::vector<Token> named = platform::sql::tokenize(message.mid(open + 1, close - open - 1)).tokens;
    const QString missing = lastNamePart(named, 0, int(named.size()), nullptr);
    if (missing.isEmpty())
        return false;
    const std::vector<Token> t = platform::sql::tokenize(batch).tokens;
    for (const auto& [from, end] : platform::sql::statementSpans(t)) {
        // these change nothing a second run would find changed
        if (t[from].is("SET") || t[from].is("DECLARE") || t[from].is("PRINT"))
            continue;
        for (int k = from; k < end; ++k)
            if ((t[k].isName() || t[k].kind == Token::TempName) && t[k].text.toUpper() == missing)
                return true;
        return false;
    }
    return false;
}

} // namespace sqltools
