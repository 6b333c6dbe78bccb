#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace toolbar {

// What the control learns from its surroundings. The toolbar cannot reach the main window, so the host hands
// over the family INI path and the rest; tests build one by hand.
struct ToolbarContext {
    QString familyIniPath; // the family's "qelvix.ini"
    QString programFolder; // ends in a separator
    QString moduleFolder;  // folder of the module owning the control; the program folder here
    QStringList arguments; // the program's arguments, without the program itself
    std::function<QString(const QString&)> environment;
    std::function<QString()> identityUserName; // user name of the identity component
    // The utility library's INI read (file as passed, section, key, default); empty when unreachable.
    std::function<QString(const QString&, const QString&, const QString&, const QString&)> libraryIniRead;
    double twipsPerPixel = 15;

    QString env(const QString& name) const { return environment ? environment(name) : QString(); }

    // The running program: the INI path the host gives (empty: "qelvix.ini" in the program folder), the
    // process environment and arguments, the screen's twips per pixel, and the library read present.
    static ToolbarContext fromSystem(const QString& familyIniPath = {});
};

} // namespace toolbar
