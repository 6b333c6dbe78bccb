#pragma once

class QCoreApplication;
class QTranslator;

namespace platform {

// The family's windows were drawn in Windows fonts ("MS Sans Serif", "Segoe UI", "Tahoma"); here they take
// the metric-compatible Liberation Sans, so captions fit the sizes they were drawn for. The application font
// becomes the family's default "Segoe UI" 9.
void useFamilyFonts();

// Loads the toolkit's Spanish texts (file dialogs, standard buttons); null when they are not installed.
QTranslator* installSpanishTranslations(QCoreApplication& app);

} // namespace platform
