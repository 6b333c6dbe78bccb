/*
 * Small file, launch and timing helpers shared by the runtime. The file checks open the file for
 * reading, and the copy streams through a QSaveFile so the destination is replaced only by a
 * complete copy. Programs, documents and addresses are passed to the session's launcher service
 * after quotes are stripped, and failures come back as false or as a message to the operator. Time
 * marks are seconds since midnight, and elapsed time adds a day when midnight has passed.
 */
#include "runtime/Helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>
#include <cmath>

namespace ModGlobal {

namespace {
// Only one pair is removed, and only after trimming: ' "a b" ' gives 'a b', while a lone '"' is
// kept because it is shorter than two characters.
QString withoutEnclosingQuotes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

// The application name titles the messages, with the session's program name used when it is empty.
QString programTitle(runtime::Session& session)
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? session.programName : name;
}
} // namespace

bool PuedeLeerArchivo(const QString& path)
{
    // A directory fails the isFile test even though it exists; the QFile opened below is closed
    // when it leaves scope.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

bool ExisteArchivo(const QString& path)
{
    QString p = path;
    p.remove(QLatin1Char('"'));
    return PuedeLeerArchivo(p);
}

bool CopiarArchivo(const QString& source, const QString& destination)
{
    if (!ExisteArchivo(source))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Reads 64 KiB at a time. An empty read with an error, a short write or an error left after
    // the loop cancels the QSaveFile, which discards its temporary file.
    constexpr qint64 chunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFile::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(bytes) != bytes.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFile::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// A text without "/" or ":" is returned unchanged; "a/b/c:1" gives "b/c", since only the first
// slash and the first colon count.
QString ObtieneIP(const QString& server)
{
    QString kept = server;
    const qsizetype slash = kept.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        kept = kept.mid(slash + 1);
    const qsizetype colon = kept.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        kept = kept.left(colon);
    return kept;
}

bool EjecutarComando(runtime::Session& session, const QString& command, bool minimized)
{
    const QString target = withoutEnclosingQuotes(command);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    // A text containing "://" always goes to openDocument, even when a file of that name exists;
    // so do files that are not executable.
    if (!target.contains(QStringLiteral("://")) && info.isFile() && info.isExecutable()) {
        platform::LaunchRequest r;
        r.program = target;
        r.minimized = minimized;
        return session.services.launcher.start(r).started;
    }
    return session.services.launcher.openDocument(target);
}

void AbrirURL(runtime::Session& session, const QString& address)
{
    const QString url = address.trimmed();
    if (url.isEmpty()) {
        session.op().message(QStringLiteral("URL vacia"), platform::style::Exclamation, programTitle(session),
                             platform::OK);
        return;
    }
    if (session.services.launcher.openDocument(url))
        return;
    // No shell result code exists here; 0 stands for "could not be opened".
    session.op().message(QStringLiteral("No se pudo abrir la URL: ") + url + QStringLiteral("\r\nCodigo: 0"),
                         platform::style::Critical, programTitle(session), platform::OK);
}

bool AbrirConShell(runtime::Session& session, const QString& path, bool conFoco)
{
    Q_UNUSED(conFoco); // the desktop decides which window gets the focus
    const QString target = withoutEnclosingQuotes(path);
    if (target.isEmpty())
        return false;
    return session.services.launcher.openDocument(target);
}

void GrabaLogPerformance(const QString&, float, const QString&) {}

// A float near 86400 holds steps of about 0.0078 s, so marks late in the day keep less than
// centisecond precision.
float MarcaTiempo()
{
    return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

float SegundosTranscurridos(float marca)
{
    return SegundosTranscurridos(marca, MarcaTiempo());
}

// A mark 86399.5 and now 0.5 give -86399, plus a day, 1.0. A difference under 0.01 in either
// direction gives 0, while now earlier than the mark by more gives almost a whole day.
float SegundosTranscurridos(float marca, float ahora)
{
    float diff = ahora - marca;
    if (std::fabs(diff) < 0.01f)
        return 0.0f;
    if (diff < 0)
        diff += 86400.0f;
    return diff;
}

} // namespace ModGlobal
