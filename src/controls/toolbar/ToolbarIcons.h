#pragma once

#include "controls/toolbar/ToolbarContext.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace toolbar {

// Icon files of the items: where the icon folder is, the file names by key and the per-control caches that
// keep the disk and the decoder out of painting. QImage stands in for the graphics library.
class IconStore {
public:
    explicit IconStore(const ToolbarContext& context) : ctx_(context) {}

    // Trimmed; a folder ending in "/" or "\" keeps its end, any other gets "/"; blank stays blank.
    static QString NormalizarCarpeta(const QString& path);
    static bool ExisteDirectorio(const QString& path);

    // The first candidate that exists: ImageFolder, the module folder's sub-folders, the module folder, the
    // program folder's sub-folders, the program folder, else the program folder's "img_menu/".
    QString CarpetaIconos(const QString& imageFolder) const;
    QString RutaIconoNormal(const QString& folder, const QString& key);
    QString RutaIconoVariante(const QString& folder, const QString& key, const QString& suffix);

    // Cached: the file exists (exact name, else the same name in another letter case).
    bool ExisteArchivoIcono(const QString& path);
    // Cached pixel size; a file that does not decode is remembered as 0 x 0.
    bool TamanoImagen(const QString& path, int& width, int& height);
    // The file resampled to width x height with smooth filtering, cached per (file, size); null when none.
    QImage BitmapEscalado(const QString& path, int width, int height);
    // A picture from any file the image readers know; null when none.
    QImage CargarImagenArchivo(const QString& path);
    void LiberarRecursosIconos();

    int decodeCount() const { return decodes_; }
    int resampleCount() const { return resamples_; }

private:
    QString resolved(const QString& path);

    const ToolbarContext& ctx_;
    QHash<QString, QString> existence_; // lower-cased path -> file found ("" when none)
    QHash<QString, QSize> sizes_;
    QHash<QString, QImage> bitmaps_;
    int decodes_ = 0;
    int resamples_ = 0;
};

} // namespace toolbar
