/*
 * Drives the operator's dialogs in a running application. Each test first arms a polling timer
 * that acts on the modal box once it appears, then makes the blocking call, which returns with the
 * answer the timer clicked. The tests check titles, captions and defaults, masked input, the wait
 * window and its cancel, the box's owner and placement, and that long text scrolls or wraps on the
 * screen. A box must also be laid out before it is shown. The Toolkit tests install Spanish
 * translations, check the toolkit's own dialogs, and then restore the locale.
 */
#include "platform/QtOperator.h"
#include "platform/Toolkit.h"
#include "platform/WaitWindow.h"
#include "support/FitCheck.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Acts on the modal dialog once it is shown.
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent and lives on the heap, so it outlives this function while the caller
    // blocks in its modal call. It deletes itself once it has acted.
    auto* timer = new QTimer;
    // The dialog appears only after the caller enters its blocking call, which is after this
    // function returns, so the timer polls every 10 ms until it does.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The timer stops before act runs, so a later tick cannot act a second time while act
            // is still running, for example inside a nested event loop.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

void clickButton(QWidget* w, QMessageBox::StandardButton which)
{
    // If the modal widget is not a message box, the assertion fails the test and returns from this
    // helper only, so no button is clicked.
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

} // namespace

TEST(QtOperator, MessageBoxShowsTheStyleAndReturnsTheClickedAnswer)
{
    QtOperator op;
    QString title;
    // Starts at NoButton, so a default that was never read shows up as a mismatch.
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        def = box->standardButton(box->defaultButton());
        clickButton(w, QMessageBox::No);
    });
    // The style flags are added together. DefaultButton2 makes the second button, No, the default.
    // The call returns the clicked No, not the Cancel passed as its last argument.
    EXPECT_EQ(op.message("Desea instalarlos ahora?",
                         style::YesNoCancel + style::Question + style::DefaultButton2, "ATENCION", Cancel),
              No);
    EXPECT_EQ(title, "ATENCION");
    EXPECT_EQ(def, QMessageBox::No);
}

TEST(QtOperator, ErrorDialogOffersAbortRetryIgnore)
{
    QtOperator op;
    whenModal([](QWidget* w) { clickButton(w, QMessageBox::Ignore); });
    // The request gives a number, a description, a source, a routine and Abort. Clicking Ignore
    // must make the call return Ignore.
    EXPECT_EQ(op.errorDialog({208, "Invalid object", "DB_Dll", "AbrirRecordset", Abort}), Ignore);
}

TEST(QtOperator, NoticeClosesByItselfAfterItsTimeOut)
{
    QtOperator op;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A QPointer becomes null when the box is deleted, which lets the check at the end see that
    // the notice destroyed its box.
    QPointer<QMessageBox> shown;
    whenModal([&](QWidget* w) {
        shown = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(shown, nullptr);
        text = shown->text();
        title = shown->windowTitle();
        icon = shown->icon();
    });
    // Only a notice that never closes meets this: the test then fails rather than hangs.
    bool closedByTheTest = false;
    // The single shot is tied to this object, so the pending timer goes away when the test ends.
    QObject watchdog; // ends the timer with the test
    // After 120 s, a box still open is closed here and flagged, so the check below fails instead
    // of the test hanging.
    QTimer::singleShot(120000, &watchdog, [&] {
        if (shown) {
            closedByTheTest = true;
            shown->done(QMessageBox::Ok);
        }
    });
    // Nothing clicks the box, so this call can return only once the notice closes itself or the
    // watchdog closes it.
    op.notice("Proceso Finalizado", style::Information, "Aviso", 1); // nothing clicks it
    EXPECT_EQ(text, "Proceso Finalizado");
    EXPECT_EQ(title, "Aviso");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_FALSE(closedByTheTest);
    EXPECT_TRUE(shown.isNull()); // the box is gone with the call
}

TEST(QtOperator, SecretInputIsMasked)
{
    QtOperator op;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The echo mode is read before the dialog is accepted, so the check below sees the mode
        // the operator set for a secret request.
        mode = dialog->textEchoMode();
        dialog->setTextValue("s3cret");
        dialog->accept();
    });
    InputRequest r;
    r.prompt = "Password";
    r.secret = true;
    EXPECT_EQ(op.input(r).text, "s3cret");
    EXPECT_EQ(mode, QLineEdit::Password);
}

TEST(QtOperator, CancelledInputIsMarked)
{
    QtOperator op;
    // Rejecting the dialog must mark the answer as cancelled, even though a default value "x" is
    // supplied.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(op.input("Codigo", "", "x", InputAnswer::value("x")).cancelled);
}

TEST(QtOperator, WaitWindowShowsLinesUntilHidden)
{
    QtOperator op;
    op.showWait("Procesando", true);
    // setWaitLines reports whether cancel was pressed. Nothing has pressed it, so the result is
    // false.
    EXPECT_FALSE(op.setWaitLines("uno", "dos", "tres"));
    op.hideWait();
    EXPECT_FALSE(op.setWaitLines("x", "", "")); // hidden: no window, no cancel
}

TEST(QtOperator, CancelOfTheWaitWindowReachesTheCaller)
{
    QtOperator op;
    op.showWait("Procesando", true);
    WaitWindow* window = nullptr;
    // Only a visible wait window is taken from the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<WaitWindow*>(w); candidate && candidate->isVisible())
            window = candidate;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Procesando");
    // Clicks the window's push button, its cancel. The next setWaitLines reports the cancel and
    // still shows the three lines, joined by newlines.
    window->findChild<QPushButton*>()->click();
    EXPECT_TRUE(op.setWaitLines("uno", "dos", "tres"));
    EXPECT_EQ(window->lines(), "uno\ndos\ntres");
    op.hideWait();
}

namespace {

// Acts on the first modal dialog shown other than `other`.
void whenModalOver(QWidget* other, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, other, act] {
        QWidget* w = QApplication::activeModalWidget();
        // Skipping `other` lets a test wait for a box opened over a dialog that is already modal,
        // instead of acting on that dialog.
        if (w && w != other) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace

TEST(QtOperator, BoxesSpeakTheFamilysWordsAndShowTheirWholeTitle)
{
    QtOperator op;
    op.setProgramTitle(QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    // Each case gives a style, the buttons it shows, and the Spanish captions expected on them in
    // that order. The & marks each shortcut letter.
    const std::tuple<int, QList<QMessageBox::StandardButton>, QStringList> cases[] = {
        {style::OkOnly, {QMessageBox::Ok}, {"&Aceptar"}},
        {style::YesNoCancel,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         {"&Sí", "&No", "&Cancelar"}},
        {style::AbortRetryIgnore,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         {"A&bortar", "&Reintentar", "&Ignorar"}},
    };
    for (const auto& [boxStyle, buttons, captions] : cases) {
        QStringList seen;
        QString title;
        QStringList problems;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            title = box->windowTitle();
            for (QMessageBox::StandardButton b : buttons)
                seen << box->button(b)->text();
            // The fit problems are collected while the box is open and reported after the call
            // returns.
            problems = testsupport::fitProblems(box);
            // Clicking the last button ends the box whatever its style.
            box->button(buttons.last())->click();
        });
        // An empty title is passed, so the box must show the program title set above.
        op.message(QStringLiteral("Proceso Finalizado"), boxStyle | style::Exclamation, QString(), OK);
        EXPECT_EQ(seen, captions);
        EXPECT_EQ(title, QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

// The program's messages carry one title: those without one and those naming the program by its file name.
TEST(QtOperator, TheProgramsMessagesHaveTheMainWindowsTitle)
{
    QtOperator op;
    op.setProgramTitle(QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    // An empty title and the application's name both become the program title, while any other
    // title is shown as given.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO")},
        {QApplication::applicationName(), QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO")},
        {QStringLiteral("Aviso al Operador"), QStringLiteral("Aviso al Operador")},
    };
    for (const auto& [given, shown] : cases) {
        QString title;
        whenModal([&](QWidget* w) {
            title = w->windowTitle();
            clickButton(w, QMessageBox::Ok);
        });
        op.message(QStringLiteral("Proceso Finalizado"), style::OkOnly, given, OK);
        EXPECT_EQ(title, shown) << given.toStdString();
    }
}

// An error report's title names its source and routine; without a source the program's title stands there
// (the console's missing file once read " - Ejecutar").
TEST(QtOperator, AnErrorReportWithoutASourceIsTitledWithTheProgramsTitle)
{
    QtOperator op;
    op.setProgramTitle(QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO"));
    // With a source, the title is source and routine joined by " - ". Without a source, the
    // program title stands in for it and is followed by " - routine" only when a routine is given.
    const std::pair<platform::ErrorRequest, QString> cases[] = {
        {{53, "No se encontró el archivo x.sql", "", "Ejecutar", Abort},
         QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO - Ejecutar")},
        {{208, "Invalid object", "DB_Dll", "AbrirRecordset", Abort}, QStringLiteral("DB_Dll - AbrirRecordset")},
        {{208, "Invalid object", "", "", Abort}, QStringLiteral("Utilitario Base de Datos - KESTRIX - PRO")},
    };
    for (const auto& [request, shown] : cases) {
        QString title;
        whenModal([&](QWidget* w) {
            title = w->windowTitle();
            clickButton(w, QMessageBox::Abort);
        });
        EXPECT_EQ(op.errorDialog(request), Abort);
        EXPECT_EQ(title, shown) << request.description.toStdString();
    }
}

TEST(QtOperator, ABoxOpensOverAWindowThatStaysOnTop)
{
    QtOperator op;
    // The question stays on top. The box must be parented to it and stay on top too, or it could
    // open behind it.
    QDialog question(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QWidget* owner = nullptr;
    bool onTop = false;
    // Once the question is modal, this arms a second hook for the box and makes the blocking
    // message call. When that returns, the question is accepted so that exec below ends.
    whenModal([&](QWidget*) {
        whenModalOver(&question, [&](QWidget* box) {
            owner = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            clickButton(box, QMessageBox::Ok);
        });
        op.message(QStringLiteral("No se encuentra el programa"), style::Critical, QStringLiteral("Error"),
                   OK);
        question.accept();
    });
    question.exec();
    EXPECT_EQ(owner, &question);
    EXPECT_TRUE(onTop);
}

// The automatic run hides the main window and shows its update window, which the window manager may leave
// inactive: a step's box opens centred over the window shown, not where the hidden one would be.
TEST(QtOperator, ABoxOpensOverTheWindowShownWhenItsOwnerIsHidden)
{
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    // A frameless tool window shown without activation, so no window is active, as checked below.
    // Main is never shown.
    QDialog update(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    update.setAttribute(Qt::WA_ShowWithoutActivating);
    update.setGeometry(480, 290, 390, 210);
    update.show();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // The operator's owner is the hidden main window.
    QtOperator op(&main);
    QWidget* owner = nullptr;
    QRect box;
    whenModal([&](QWidget* w) {
        owner = w->parentWidget();
        box = w->frameGeometry();
        clickButton(w, QMessageBox::Ok);
    });
    op.message(QStringLiteral("Actualizacion del 17/01/2004 Finalizada..."), style::OkOnly, QString(), OK);
    // The box must be parented to the visible update window, and its centre must lie inside that
    // window.
    EXPECT_EQ(owner, &update);
    EXPECT_TRUE(update.frameGeometry().contains(box.center()))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

TEST(QtOperator, ALongListScrollsInsideABoxThatStaysOnTheScreen)
{
    QtOperator op;
    QStringList failures;
    // Sixty lines, meant to be more than the box can show at once.
    for (int i = 0; i < 60; ++i)
        failures << QStringLiteral("Exec. %1: Invalid column name 'COLUMNA%1'.").arg(i);
    QStringList problems;
    QStringList offScreen;
    int scrollRange = 0;
    QRect box;
    whenModal([&](QWidget* w) {
        box = w->frameGeometry();
        problems = testsupport::fitProblems(w);
        offScreen = testsupport::screenProblems(w);
        // A vertical scroll maximum above zero shows that the text sits in a scroll area and has
        // lines beyond its view.
        if (auto* area = w->findChild<QScrollArea*>())
            scrollRange = area->verticalScrollBar()->maximum();
        // Return triggers the default button, which must be OK.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(op.message(QStringLiteral("La consulta terminó con errores:\r\n") +
                             failures.join(QStringLiteral("\r\n")),
                         style::OkOnly | style::Critical, QString(), OK),
              OK);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(offScreen.isEmpty()) << "screen " << screen.width() << "x" << screen.height() << ":\n"
                                     << offScreen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The list is whole: what does not fit is reached by scrolling.
    EXPECT_GT(scrollRange, 0) << "box " << box.width() << "x" << box.height();
}

// A name without a blank wider than the box (a long path, a long table name) was cut at the box's right edge:
// it wraps, after its separators or anywhere, so the box stays on the screen and the name is read whole.
TEST(QtOperator, ALongUnbrokenNameWrapsInsideABoxThatStaysOnTheScreen)
{
    // Runs of 90 and 70 characters with no blank, and a table name of 243 characters: 3 for "MA_"
    // plus 240 T's.
    const QString path = QStringLiteral("/srv/empresas/") + QString(90, QLatin1Char('D')) +
                         QStringLiteral("/scripts_de_actualizacion_") + QString(70, QLatin1Char('x')) +
                         QStringLiteral(".sql");
    const QString table = QStringLiteral("MA_") + QString(240, QLatin1Char('T'));
    for (const int lines : {1, 60}) {
        QtOperator op;
        QStringList text = {QStringLiteral("No se encontró el archivo ") + path,
                            QStringLiteral("Invalid object name '") + table + QStringLiteral("'.")};
        for (int i = 2; i < lines; ++i)
            text << QStringLiteral("Exec. %1: Invalid column name 'COLUMNA%1'.").arg(i);
        QStringList problems;
        QStringList offScreen;
        QString shown;
        whenModal([&](QWidget* w) {
            problems = testsupport::fitProblems(w);
            offScreen = testsupport::screenProblems(w);
            if (const auto* label = w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                shown = label->text();
            // Return closes the box through its default button, so the blocking call ends.
            QTest::keyClick(w, Qt::Key_Return);
        });
        op.message(text.join(QStringLiteral("\r\n")), style::OkOnly | style::Critical, QString(), OK);
        EXPECT_TRUE(offScreen.isEmpty()) << lines << ":\n" << offScreen.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(problems.isEmpty()) << lines << ":\n" << problems.join(QLatin1Char('\n')).toStdString();
        // Nothing of the text is lost: only places to wrap were added.
        EXPECT_EQ(shown.remove(QChar(0x200B)), text.join(QStringLiteral("\r\n"))) << lines;
    }
}

// QMessageBox keeps to a width it takes from the screen (430 pixels on a 1366-pixel screen at 150%): a long
// title was cut there.
TEST(QtOperator, AnErrorBoxIsAsWideAsItsTitleNeedsWithinTheScreen)
{
    QtOperator op;
    ErrorRequest error;
    error.number = 53;
    error.description = QStringLiteral("No se encontró el archivo vistas.sql");
    error.source =
        QStringLiteral("actualizador - Ejecutando la verificación de la base, aviso al operador!!!");
    error.routine = QStringLiteral("2");
    int width = 0;
    int need = 0;
    int room = 0;
    whenModal([&](QWidget* w) {
        width = w->width();
        // The box must be at least as wide as its title needs, up to the available screen width
        // less 40, and never wider than the screen. For example, a title needing 900 pixels on an
        // 800-pixel screen needs at least 760.
        need = titleBarWidth(w->windowTitle(), w->font());
        room = w->screen()->availableGeometry().width();
        clickButton(w, QMessageBox::Ignore);
    });
    EXPECT_EQ(op.errorDialog(error), Ignore);
    EXPECT_GE(width, std::min(need, room - 40)) << "title needs " << need << ", screen " << room;
    EXPECT_LE(width, room);
}

// What a box holds the moment it reaches the screen: a box mapped before its text and buttons are laid out
// shows blank (a notice once stood as an empty title bar until Enter closed it).
class ShownContent : public QObject {
public:
    // One entry per event checked: "whole", or the faults found, joined by "; ".
    QStringList seen;

protected:
    // Checks each message box when it is shown and after each resize while it is visible, so a box
    // mapped before its layout, or later shrunk below its content, is recorded. The label must
    // have text, be visible and lie inside the box. Each button must lie inside with its top at or
    // below the box's top, and the height must reach minimumSizeHint.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && (e->type() == QEvent::ShowToParent || (e->type() == QEvent::Resize && box->isVisible()))) {
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const QList<QAbstractButton*> buttons = box->buttons();
            QStringList faults;
            if (!label || label->text().isEmpty() || !label->isVisibleTo(box) ||
                !box->rect().contains(label->geometry()))
                faults << QStringLiteral("text not within the box");
            if (buttons.isEmpty())
                faults << QStringLiteral("no button");
            for (const QAbstractButton* b : buttons)
                if (!b->isVisibleTo(box) || !box->rect().contains(b->mapTo(box, b->rect().bottomRight())) ||
                    b->mapTo(box, QPoint(0, 0)).y() < 0)
                    faults << QStringLiteral("button %1 not within the box").arg(b->text());
            if (box->height() < box->minimumSizeHint().height())
                faults << QStringLiteral("box %1 high, its content needs %2")
                              .arg(box->height())
                              .arg(box->minimumSizeHint().height());
            seen << (faults.isEmpty() ? QStringLiteral("whole") : faults.join(QStringLiteral("; ")));
        }
        // Returning false lets every event go on to the box unchanged.
        return false;
    }
};

TEST(QtOperator, ABoxReachesTheScreenOnlyWithItsTextAndButtons)
{
    QtOperator op;
    ShownContent watch;
    // Installed on the application, so the filter sees the box's events without knowing the box in
    // advance.
    qApp->installEventFilter(&watch);
    const std::pair<const char*, int> cases[] = {
        {"finalizado Rubros", style::OkOnly},
        {"finalizado Rubros", style::OkOnly | style::Information},
        {"¿Desea continuar?", style::YesNo | style::Question},
    };
    for (const auto& [text, boxStyle] : cases) {
        watch.seen.clear();
        // raised while the caller's own work keeps events going, as an import's notice is
        QTimer::singleShot(0, [] {});
        QCoreApplication::processEvents();
        // Clicks the first button, which closes the box whatever its style.
        whenModal([](QWidget* w) { static_cast<QMessageBox*>(w)->buttons().first()->click(); });
        op.message(QString::fromUtf8(text), boxStyle, QString(), OK);
        // An empty list would mean the filter never saw the box shown, and the loop below would
        // then pass without checking anything.
        ASSERT_FALSE(watch.seen.isEmpty()) << text;
        for (const QString& state : watch.seen)
            EXPECT_EQ(state, QStringLiteral("whole")) << text;
    }
    // The filter is removed before `watch` is destroyed at the end of the scope, so no later event
    // reaches a destroyed object.
    qApp->removeEventFilter(&watch);
}

TEST(Toolkit, SpanishTranslationsReachTheToolkitsOwnDialogs)
{
    // Saves the default locale so that later tests see the one they had before the Spanish setup.
    const QLocale before;
    QTranslator* translator = installSpanishTranslations(*qApp);
    // A null translator means the translations were not found, and the message says what to
    // install.
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QFileDialog files;
    // The non-native dialog is built from Qt widgets, so its labels can be found and read.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* l : files.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("Nombre de fichero")))
        << labels.join(QLatin1Char('|')).toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

// The file list's own texts, its sizes and its dates in Spanish; the program's number texts keep their point.
TEST(Toolkit, TheFileDialogListsInSpanish)
{
    const QLocale before;
    QTranslator* translator = installSpanishTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("script.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Abrir"), dir.path());
    prepareFileDialog(dialog);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* model = list->model();
    // The listing fills in asynchronously, so the test waits up to 20 s for its two entries, the
    // folder and the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) == 2; }, 20000));
    QHash<QString, QStringList> rows;
    for (int r = 0; r < 2; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << model->index(r, c, list->rootIndex()).data().toString();
        // Rows are keyed by name, so the checks do not depend on their order.
        rows[cells.first()] = cells;
    }
    EXPECT_EQ(rows[QStringLiteral("sub")].value(2), QStringLiteral("Carpeta"));
    const QStringList sql = rows[QStringLiteral("script.sql")];
    EXPECT_FALSE(sql.value(1).contains(QStringLiteral("KiB"))) << sql.join('|').toStdString();
    // 3000 bytes divided by 1024 is 2.93, shown with one decimal and a comma as "2,9", under the
    // label kB rather than KiB.
    EXPECT_EQ(sql.value(1), QStringLiteral("2,9 kB")) << sql.join('|').toStdString();
    // The date column must read as dd/mm/yyyy hh:mm.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))
                    .match(sql.value(3))
                    .hasMatch())
        << sql.join('|').toStdString();
    // Every caption and the file's type read whole.
    for (int c = 0; c < 4; ++c) {
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        // Each header section must be at least as wide as its caption.
        EXPECT_GE(list->header()->sectionSize(c), list->header()->fontMetrics().horizontalAdvance(caption))
            << caption.toStdString();
    }
    // The type column's width is waited for up to 5 s, since it may still be widening after the
    // rows appear.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list->header()->sectionSize(2) > list->fontMetrics().horizontalAdvance(sql.value(2)); },
        5000))
        << sql.value(2).toStdString() << " in " << list->header()->sectionSize(2);
    // QString::number ignores the locale, so numbers keep their point after the Spanish setup.
    EXPECT_EQ(QString::number(1.5), QStringLiteral("1.5"));
    // The translator is removed before it is deleted, and the default locale is then put back.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}
