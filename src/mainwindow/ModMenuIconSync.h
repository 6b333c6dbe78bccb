#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class Settings;
}

namespace ModMenuIconSync {

// Where the icons come from and how they are fetched.
struct Options {
    QString remoteFolder;  // address of the web folder ".../img_menu", no trailing "/"
    QString localFolder;   // the local "img_menu" folder
    int timeoutMs = 20000; // per request, from the first byte sent to the last received
    int parallel = 6;      // requests in flight at once
    QString userAgent = QStringLiteral("Mozilla/5.0");
    std::function<void(int done, int total)> progress; // after every answered request
};

// The installation's options: [MenuIcons] ServerUrl (the maker's web server; "/img_menu" is appended),
// TimeoutSeconds and Parallel; the local folder is "img_menu" in `programFolder`.
Options optionsFrom(const platform::Settings& settings, const QString& programFolder);

// The 184 file names in the order they are fetched.
QStringList ListaIconos();
// Every blank written "%20"; nothing else is encoded.
QString CodificarUrl(const QString& text);
bool ExisteCarpeta(const QString& path);

// One failure line: name, " (http ", status, ")".
QString failureLine(const QString& name, int status);

// Fetches `names` (default: the whole list) into the local folder, overwriting what is there; a file
// is replaced only when its whole body arrived with a 2xx status. True when at least one file was saved;
// `failures` gets one line per file that was not, in list order, joined by CR LF. A local folder that cannot
// be made gives false with `failures` empty.
bool SincronizarIconos(const Options& opciones, QString& failures, const QStringList& names = ListaIconos());

} // namespace ModMenuIconSync
