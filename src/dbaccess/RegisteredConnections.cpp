/*
 * Reads and appends the lines of BASES.TXT, a comma-separated list of registered connections in
 * the program folder. readRegisteredConnections decodes the file as Windows-1252, splits it into
 * lines and hands each line to parseRegisteredLine. RegistraBase checks and encodes one new entry,
 * then rewrites the whole file with that line appended. Both sides keep the same format: five
 * fields per line, with CR LF or a lone CR ending a line.
 */
#include "dbaccess/RegisteredConnections.h"

#include "platform/PasswordCodec.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace dbaccess {

namespace {

constexpr int kFileError = 75; // path/file access error
constexpr int kBadField = 5;

ado::Status fileError(const QString& text)
{
    return ado::Status::fail(kFileError, text, QStringLiteral("RegistraBase"));
}

} // namespace

QString registeredConnectionsFile(const QString& programFolder)
{
    return platform::withTrailingSeparator(programFolder) + QStringLiteral("BASES.TXT");
}

RegisteredConnection parseRegisteredLine(const QString& line)
{
    QStringList fields;
    int i = 0;
    const int n = int(line.size());
    // i == n + 1 marks that no comma is left. i == n, after a trailing comma, still reads one more
    // empty field, so "a," gives "a" and "".
    while (i <= n && fields.size() < 5) {
        while (i < n && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
            ++i;
        QString field;
        // Text between a closing quote and the next comma is dropped. For x,"b,c"z,d the second
        // field is b,c and the third is d.
        if (i < n && line.at(i) == QLatin1Char('"')) {
            const int close = line.indexOf(QLatin1Char('"'), i + 1);
            field = close < 0 ? line.mid(i + 1) : line.mid(i + 1, close - i - 1);
            i = close < 0 ? n : close + 1;
            const int comma = line.indexOf(QLatin1Char(','), i);
            i = comma < 0 ? n + 1 : comma + 1;
        } else {
            const int comma = line.indexOf(QLatin1Char(','), i);
            field = (comma < 0 ? line.mid(i) : line.mid(i, comma - i)).trimmed();
            i = comma < 0 ? n + 1 : comma + 1;
        }
        fields << field;
        if (i > n)
            break;
    }
    while (fields.size() < 5)
        fields << QString();
    return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

ado::Status readRegisteredConnections(const QString& path, QList<RegisteredConnection>* lines)
{
    lines->clear();
    if (!QFileInfo::exists(path))
        return {};
    QString text, error;
    if (!platform::readWindows1252File(path, &text, &error))
        return fileError(error);
    // Line ends are unified to CR, so CR LF, a lone LF and a lone CR all split the same way. An
    // empty line in the middle still gives an entry with five empty fields.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList raw = text.split(QLatin1Char('\r'));
    for (int k = 0; k < raw.size(); ++k) {
        // The text after the last line end is a line only when it holds something.
        if (k == raw.size() - 1 && raw[k].isEmpty())
            break;
        lines->append(parseRegisteredLine(raw[k]));
    }
    return {};
}

ado::Status RegistraBase(const QString& programFolder, const QString& Nombre, const QString& Base,
                         const QString& Usuario, const QString& Password, const QString& Servidor,
                         const QString& Sexto, bool Oracle, const platform::PasswordCodec& codec)
{
    Q_UNUSED(Sexto);
    Q_UNUSED(Oracle);
    const QStringList plain = {Nombre.trimmed(), Base.trimmed(), Usuario.trimmed(), Password.trimmed(),
                               Servidor.trimmed()};
    for (const QString& f : plain) {
        // A leading quote is refused because parseRegisteredLine would read that field as quoted.
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('\r')) || f.contains(QLatin1Char('\n')) ||
            f.startsWith(QLatin1Char('"')))
            return ado::Status::fail(kBadField,
                                     QStringLiteral("No se puede registrar la conexion: un dato contiene una "
                                                    "coma, comillas o un fin de linea."),
                                     QStringLiteral("RegistraBase"));
    }
    QString encoded;
    try {
        encoded = codec.encode(plain[3]);
    } catch (const platform::CodecError& e) {
        // A codec failure is reported with the file error number and the codec's own message.
        return fileError(QString::fromUtf8(e.what()));
    }

    const QString path = registeredConnectionsFile(programFolder);
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return fileError(in.errorString());
        bytes = in.readAll();
    }
    const int lastEnd = bytes.lastIndexOf("\r\n");
    // The existing bytes are kept unchanged. In "a,b\r\nc" the last CR LF is at 3, so "c" is an
    // open line and gets a CR before the new entry. An empty file gets none.
    const bool openLine = lastEnd < 0 ? !bytes.isEmpty() : lastEnd + 2 < bytes.size();
    if (openLine)
        bytes += '\r';
    bytes += platform::toWindows1252(
        QStringList{plain[0], plain[1], plain[2], encoded, plain[4]}.join(QLatin1Char(',')));
    bytes += "\r\n";

    // QSaveFile writes the new content aside and replaces the file only when commit succeeds, so a
    // failed write leaves the old file as it was.
    QSaveFile out(path);
    if (!platform::openSettingsFileForReplace(out) || out.write(bytes) != bytes.size() || !out.commit())
        return fileError(out.errorString());
    return {};
}

} // namespace dbaccess
