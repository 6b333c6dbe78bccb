#include "platform/Toolkit.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

void useFamilyFonts()
{
    for (const char* family : {"MS Sans Serif", "Microsoft Sans Serif", "Segoe UI", "Tahoma", "Arial"})
        QFont::insertSubstitution(QLatin1String(family), QStringLiteral("Liberation Sans"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

QTranslator* installSpanishTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace platform
