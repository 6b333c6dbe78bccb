#include "platform/Settings.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <sys/stat.h>

namespace platform {

namespace {

// Why the bytes hold no settings: a NUL (a binary or UTF-16 file), or text without a single section, so
// no key in it could ever be read. Empty when they parse.
QString unparsable(const QByteArray& bytes, const IniDocument& doc)
{
    if (bytes.contains('\0'))
        return QStringLiteral("it is not a text file");
    if (!bytes.trimmed().isEmpty() && doc.sections().isEmpty())
        return QStringLiteral("it has no [section] line");
    return {};
}

} // namespace

Settings::Settings(const QString& iniPath, const QString& programFolder)
    : path_(iniPath), programFolder_(withTrailingSeparator(programFolder))
{
}

void Settings::refresh() const
{
    // One look at the file per lookup: a run reads settings over a thousand times.
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(path_).constData(), &st) == 0;
    const Stamp now{exists, exists && S_ISREG(st.st_mode), exists ? qint64(st.st_size) : -1,
                    exists ? qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 : 0};
    if (parsed_ && *parsed_ == now)
        return;
    parsed_ = now;
    values_.clear();
    ++revision_;
    if (!now.exists)
        return;
    QString problem;
    if (!now.isFile) {
        problem = QStringLiteral("it is not a file");
    } else {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) {
            problem = f.errorString();
        } else {
            const QByteArray bytes = f.readAll();
            const IniDocument doc(bytes);
            problem = unparsable(bytes, doc);
            if (problem.isEmpty())
                values_ = doc.index();
        }
    }
    if (problem.isEmpty())
        return;
    const QString line = QStringLiteral("actualizador: warning: settings file %1 ignored (%2); built-in "
                                        "defaults apply")
                             .arg(QDir::toNativeSeparators(path_), problem);
    if (warn_)
        warn_(line);
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

Settings Settings::fromEnvironment()
{
    const QString folder = platform::programFolder();
    QString path = qEnvironmentVariable("ACTUALIZADOR_CONFIG").trimmed();
    if (path.isEmpty())
        path = folder + QStringLiteral("actualizador.ini");
    return Settings(path, folder);
}

std::optional<QString> Settings::lookup(const QString& section, const QString& key) const
{
    const QString k = IniDocument::indexKey(section, key);
    const auto it = overrides_.constFind(k);
    if (it != overrides_.constEnd())
        return *it;
    refresh();
    const auto found = values_.constFind(k);
    if (found != values_.constEnd())
        return *found;
    return std::nullopt;
}

QString Settings::text(const QString& section, const QString& key, const QString& defaultValue) const
{
    return lookup(section, key).value_or(defaultValue);
}

int Settings::integer(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const int v = lookup(section, key).value_or(QString()).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

double Settings::number(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double v = lookup(section, key).value_or(QString()).trimmed().toDouble(&ok);
    return ok ? v : defaultValue;
}

bool Settings::flag(const QString& section, const QString& key, bool defaultValue) const
{
    const QString v = lookup(section, key).value_or(QString()).trimmed().toLower();
    for (const char* t : {"1", "true", "yes", "si", "sí", "on"})
        if (v == QString::fromUtf8(t))
            return true;
    for (const char* f : {"0", "false", "no", "off"})
        if (v == QLatin1String(f))
            return false;
    return defaultValue;
}

void Settings::set(const QString& section, const QString& key, const QString& value)
{
    overrides_.insert(IniDocument::indexKey(section, key), value);
    ++revision_;
}

QString Settings::dataFolder() const
{
    QString folder = qEnvironmentVariable("ACTUALIZADOR_DATA_DIR").trimmed();
    if (folder.isEmpty())
        folder = text(QStringLiteral("Database"), QStringLiteral("DataFolder"), QString()).trimmed();
    if (folder.isEmpty())
        return programFolder_;
    if (QDir::isRelativePath(folder))
        folder = programFolder_ + folder;
    return withTrailingSeparator(QDir::cleanPath(folder));
}

bool Settings::filesSharedWithGroup() const
{
    return flag(QStringLiteral("Security"), QStringLiteral("SharedWithGroup"), false);
}

QString Settings::keyFile() const
{
    QString file = text(QStringLiteral("Security"), QStringLiteral("KeyFile"), QString()).trimmed();
    if (file.isEmpty())
        return dataFolder() + QStringLiteral(".actualizador.key");
    if (QDir::isRelativePath(file))
        file = programFolder_ + file;
    return QDir::cleanPath(file);
}

} // namespace platform
