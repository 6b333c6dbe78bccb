#include "platform/Toolkit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

namespace platform {

void useFamilyFonts()
{
    for (const char* family : {"MS Sans Serif", "Microsoft Sans Serif", "Segoe UI", "Tahoma", "Arial"})
        QFont::insertSubstitution(QLatin1String(family), QStringLiteral("Liberation Sans"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

namespace {

class ModalWindowKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w->isModal() && w->isMinimized())
                QTimer::singleShot(0, w, [w] {
                    if (w->isMinimized())
                        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                });
        }
        return false;
    }
};

} // namespace

void keepModalWindowsInView(QCoreApplication& app)
{
    app.installEventFilter(new ModalWindowKeeper(&app));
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
