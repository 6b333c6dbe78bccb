#include "platform/Toolkit.h"

#include "platform/QtOperator.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace platform {

void readLocalTimeZoneOnce()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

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

namespace {

// Texts Qt 6 looks up under a context the installed Spanish catalogue does not have (it still carries them
// under their Qt 5 names): without these the file dialog's list calls every folder "Folder".
class MissingSpanishTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        struct Text {
            const char* context;
            const char* source;
            const char* spanish;
        };
        static constexpr Text kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", "Carpeta"},
            {"QAbstractFileIconProvider", "Drive", "Unidad"},
            {"QAbstractFileIconProvider", "Unknown", "Desconocido"},
        };
        if (!context || !sourceText)
            return {};
        for (const Text& t : kTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.spanish);
        return {};
    }
};

} // namespace

QTranslator* installSpanishTranslations(QCoreApplication& app)
{
    // What the toolkit shows by itself (the file dialog's file types, a calendar's months) in Spanish.
    // Nothing of the program formats through the default locale: values it stores or sends go through
    // QString::number and fixed date patterns, which keep the point and the C locale's forms whatever the
    // default is.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(new MissingSpanishTexts(translator));
    return translator;
}

} // namespace platform
