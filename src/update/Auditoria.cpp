#include "update/Auditoria.h"

#include "platform/Operator.h"
#include "platform/TextCodec.h"
#include "runtime/Session.h"
#include "update/FileTasks.h"
#include "update/UpdateDriver.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace update::auditoria {

namespace {

// Every "NOMBRE_BASE" without regard to case; the other bytes stay as they are.
QByteArray reemplaza(const QByteArray& texto, const QByteArray& por)
{
    static const QByteArray marca("nombre_base");
    QByteArray out;
    qsizetype from = 0;
    const QByteArray lower = texto.toLower();
    for (qsizetype at = lower.indexOf(marca); at >= 0; at = lower.indexOf(marca, from)) {
        out += texto.mid(from, at - from) + por;
        from = at + marca.size();
    }
    return out + texto.mid(from);
}

bool procesa(const QString& plantilla, const QString& copia, const QByteArray& nombre, QString& error)
{
    QFile in(plantilla);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("No se encontró el archivo ") + plantilla;
        return false;
    }
    const QByteArray texto = in.readAll();
    QSaveFile out(copia);
    if (!out.open(QIODevice::WriteOnly) || out.write(reemplaza(texto, nombre)) < 0 || !out.commit()) {
        error = QStringLiteral("No se pudo grabar el archivo ") + copia;
        return false;
    }
    return true;
}

} // namespace

bool ProcesarArchivos(UpdateDriver& run, const QString& Nombre)
{
    const QString programa = file_tasks::localFolder(run.session().programFolder);
    QString error;
    // A name that is no plain file name could write outside the program folder.
    static const QRegularExpression invalido(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    if (Nombre.contains(invalido) || Nombre == QLatin1String("..")) {
        error = QStringLiteral("El nombre de base ") + Nombre +
                QStringLiteral(" no es un nombre de archivo valido");
    } else {
        const QByteArray nombre = platform::toWindows1252(Nombre);
        for (const char* base : {"AUDITORIA_BASES", "AUDITORIA_SCRIPT"}) {
            const QString b = QLatin1String(base);
            QString plantilla = run.resolveScript(programa + b + QStringLiteral(".sql"));
            if (plantilla.isEmpty())
                plantilla = programa + b + QStringLiteral(".sql");
            if (!procesa(plantilla, programa + b + QLatin1Char('_') + Nombre + QStringLiteral(".sql"), nombre,
                         error))
                break;
        }
    }
    if (error.isEmpty())
        return true;
    run.session().op().message(QStringLiteral("Error: ") + error,
                               platform::style::OkOnly | platform::style::Critical, QStringLiteral("Error"),
                               platform::OK);
    return false;
}

} // namespace update::auditoria
