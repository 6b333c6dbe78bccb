#include "controls/toolbar/ToolbarIcons.h"

#include "controls/toolbar/UtilZelBar.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace toolbar {

namespace {

const char* const kSubFolders[] = {"img_menu", "imagenes/img_menu", "images/img_menu"};

QString lowerKey(const QString& path)
{
    return path.trimmed().toLower();
}

} // namespace

QString IconStore::NormalizarCarpeta(const QString& path)
{
    return UtilZelBar::AgregarBarra(path);
}

bool IconStore::ExisteDirectorio(const QString& path)
{
    const QString p = NormalizarCarpeta(path);
    return !p.isEmpty() && QFileInfo(QString(p).replace(QLatin1Char('\\'), QLatin1Char('/'))).isDir();
}

QString IconStore::CarpetaIconos(const QString& imageFolder) const
{
    if (ExisteDirectorio(imageFolder))
        return NormalizarCarpeta(imageFolder);
    auto below = [](const QString& base) -> QString {
        for (const char* sub : kSubFolders) {
            const QString candidate = base + QString::fromLatin1(sub);
            if (ExisteDirectorio(candidate))
                return candidate + QLatin1Char('/');
        }
        return {};
    };
    const QString m = UtilZelBar::AgregarBarra(ctx_.moduleFolder);
    if (QString f = below(m); !f.isEmpty())
        return f;
    if (!m.isEmpty() && ExisteDirectorio(m))
        return m;
    const QString p = UtilZelBar::AgregarBarra(ctx_.programFolder);
    if (QString f = below(p); !f.isEmpty())
        return f;
    if (!p.isEmpty() && ExisteDirectorio(p))
        return p;
    return p + QStringLiteral("img_menu/");
}

QString IconStore::resolved(const QString& path)
{
    const QString key = lowerKey(path);
    if (key.isEmpty())
        return {};
    const auto it = existence_.constFind(key);
    if (it != existence_.constEnd())
        return *it;
    const QString p = path.trimmed();
    QString found;
    if (QFileInfo(p).isFile()) {
        found = p;
    } else {
        // Icon names come in any case from the family's downloads.
        const QFileInfo info(p);
        const QDir dir = info.dir();
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
                found = dir.filePath(name);
                break;
            }
        }
    }
    existence_.insert(key, found);
    return found;
}

bool IconStore::ExisteArchivoIcono(const QString& path)
{
    return !resolved(path).isEmpty();
}

QString IconStore::RutaIconoNormal(const QString& folder, const QString& key)
{
    if (folder.trimmed().isEmpty() || key.trimmed().isEmpty())
        return {};
    return resolved(folder + key + QStringLiteral(".png"));
}

QString IconStore::RutaIconoVariante(const QString& folder, const QString& key, const QString& suffix)
{
    if (folder.trimmed().isEmpty() || key.trimmed().isEmpty() || suffix.trimmed().isEmpty())
        return {};
    return resolved(folder + key + QLatin1Char('_') + suffix.toLower() + QStringLiteral(".png"));
}

bool IconStore::TamanoImagen(const QString& path, int& width, int& height)
{
    const QString key = lowerKey(path);
    if (const auto it = sizes_.constFind(key); it != sizes_.constEnd()) {
        width = it->width();
        height = it->height();
        return width > 0 && height > 0;
    }
    width = height = 0;
    const QString file = resolved(path);
    if (file.isEmpty())
        return false;
    ++decodes_;
    QImageReader reader(file);
    const QImage image = reader.read();
    if (!image.isNull()) {
        width = image.width();
        height = image.height();
    }
    sizes_.insert(key, QSize(width, height));
    return width > 0 && height > 0;
}

QImage IconStore::BitmapEscalado(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const QString key = lowerKey(path) + QLatin1Char('|') + QString::number(width) + QLatin1Char('x') +
                        QString::number(height);
    if (const auto it = bitmaps_.constFind(key); it != bitmaps_.constEnd())
        return *it;
    const QString file = resolved(path);
    if (file.isEmpty())
        return {};
    const QImage source(file);
    if (source.isNull())
        return {};
    ++resamples_;
    const QImage scaled = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {};
    bitmaps_.insert(key, scaled);
    return scaled;
}

QImage IconStore::CargarImagenArchivo(const QString& path)
{
    // One decoder serves both readers here: a file already found undecodable is not tried again.
    if (const auto it = sizes_.constFind(lowerKey(path)); it != sizes_.constEnd() && it->isEmpty())
        return {};
    const QString file = resolved(path);
    return file.isEmpty() ? QImage() : QImage(file);
}

void IconStore::LiberarRecursosIconos()
{
    bitmaps_.clear();
    sizes_.clear();
    existence_.clear();
}

} // namespace toolbar
