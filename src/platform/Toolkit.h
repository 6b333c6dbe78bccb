#pragma once

class QCoreApplication;
class QObject;
class QTranslator;
class QWidget;

namespace platform {

// With TZ unset the C library looks at /etc/localtime again for every local-time conversion (a file status
// per date a grid shows: a fifth of the time to show a large result). TZ then names that file, read once,
// which is the zone the library's default gives; a TZ already set is left as it is. Call before any thread.
void readLocalTimeZoneOnce();

// The family's windows were drawn in Windows fonts ("MS Sans Serif", "Segoe UI", "Tahoma"); here they take
// the metric-compatible Liberation Sans, so captions fit the sizes they were drawn for. The application font
// becomes the family's default "Segoe UI" 9.
void useFamilyFonts();

// A modal window the window manager minimises comes straight back: the program waits on it, and with it out
// of sight the operator would face a program that answers nothing. Some window managers (openbox among them)
// give every dialog a minimise button whatever the window asks for.
void keepModalWindowsInView(QCoreApplication& app);

// A dialog made without a parent (the update window, the verification) gets the window in front as its owner
// when it shows, or `mainWindow` when no window is in front (a menu that just closed leaves none): without an
// owner the window manager lets it drop behind the main window, and the operator's next click lands there.
// Returns the installed filter.
QObject* ownParentlessDialogs(QCoreApplication& app, QWidget* mainWindow);

// Loads the toolkit's Spanish texts (file dialogs, standard buttons) with the few the installed catalogue
// lacks, and makes Spanish the default locale of what the toolkit shows; null when the texts are not
// installed. The supplement belongs to the returned translator (deleting it removes both).
QTranslator* installSpanishTranslations(QCoreApplication& app);

} // namespace platform
