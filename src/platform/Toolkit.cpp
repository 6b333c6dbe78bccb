#include "platform/Toolkit.h"

#include "platform/QtOperator.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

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

class DialogOwnerKeeper : public QObject {
public:
    DialogOwnerKeeper(QObject* parent, QWidget* mainWindow) : QObject(parent), mainWindow_(mainWindow) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes after the native window is made and before it is mapped: the owner set here
        // is the one the window manager sees.
        if (event->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow() || w->parentWidget() || !w->windowHandle() ||
            w->windowHandle()->transientParent() ||
            (w->windowType() != Qt::Dialog && w->windowType() != Qt::Tool))
            return false;
        QWidget* owner = dialogOwner(mainWindow_.data());
        if (owner && owner != w && owner->window()->windowHandle())
            w->windowHandle()->setTransientParent(owner->window()->windowHandle());
        return false;
    }

private:
    QPointer<QWidget> mainWindow_;
};

} // namespace

QObject* ownParentlessDialogs(QCoreApplication& app, QWidget* mainWindow)
{
    auto* keeper = new DialogOwnerKeeper(&app, mainWindow);
    app.installEventFilter(keeper);
    return keeper;
}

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
