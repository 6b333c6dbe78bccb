/*
 * Tests the logo question dialog, the request status window, the reception notice window and the
 * sales form stub. LogoFixture hands FrmPregunta actions whose callbacks only record what would be
 * launched and stored, so each answer can be checked without running anything. Windows that take a
 * StyleService get one backed by an ini file in a temporary folder. FakeEventPump counts the times
 * the status window yields to the event loop.
 */
#include "dialogs/FrmPregunta.h"
#include "dialogs/StyleService.h"
#include "dialogs/UnusedWindows.h"
#include "support/Fakes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

struct LogoFixture {
    QStringList launched;
    QStringList stored;
    // The callbacks capture this, so the fixture must outlive the dialog that holds them.
    LogoQuestionActions actions()
    {
        LogoQuestionActions a;
        a.configurationProgram = QStringLiteral("Configurador.exe");
        a.menuExes = [this](const QString& command, const QString& parameter) {
            launched << command + QLatin1Char('|') + parameter;
        };
        a.grabaCfg = [this](const QString& key, const QString& value) {
            stored << key + QLatin1Char('=') + value;
        };
        return a;
    }
};

TEST(LogoQuestion, AnswersAndTheReminderKey)
{
    // Yes launches the configuration program with the Logo parameter whatever the tick. Either
    // button stores the tick as SI or NO under the reminder key.
    struct Case {
        bool yes;
        bool ticked;
        QStringList launched;
        QString stored;
    } cases[] = {
        {true,
         false,
         {QStringLiteral("shell:Configurador.exe|Logo")},
         QStringLiteral("NoVolverAPreguntarLogoEmpresa=NO")},
        {false, true, {}, QStringLiteral("NoVolverAPreguntarLogoEmpresa=SI")},
        {true,
         true,
         {QStringLiteral("shell:Configurador.exe|Logo")},
         QStringLiteral("NoVolverAPreguntarLogoEmpresa=SI")},
    };
    for (const Case& c : cases) {
        LogoFixture f;
        FrmPregunta window(f.actions(), nullptr);
        EXPECT_FALSE(window.ChkNoPreguntar->isChecked());
        window.ChkNoPreguntar->setChecked(c.ticked);
        window.show();
        (c.yes ? window.cmdSi : window.CmdNo)->click();
        // Boton records which button answered.
        EXPECT_EQ(window.Boton, c.yes ? QStringLiteral("Si") : QStringLiteral("No"));
        EXPECT_EQ(f.launched, c.launched);
        EXPECT_EQ(f.stored, QStringList{c.stored});
        // Answering hides the dialog.
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(LogoQuestion, CloseBoxStoresNothingAndKeysDoNothing)
{
    LogoFixture f;
    FrmPregunta window(f.actions(), nullptr);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Logo Empresa"));
    bool openAfterKeys = false;
    // The lambda runs once exec has started its loop, so the keys reach a shown modal dialog.
    QTimer::singleShot(0, &window, [&] {
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
        }
        // Neither Escape nor Return closes the dialog; only the close call below ends exec, and it
        // stores nothing.
        openAfterKeys = window.isVisible();
        window.close();
    });
    window.exec();
    EXPECT_TRUE(openAfterKeys);
    EXPECT_TRUE(f.launched.isEmpty());
    EXPECT_TRUE(f.stored.isEmpty());
}

TEST(LogoQuestion, OpensWithItsFocusDrawnOnNo)
{
    LogoFixture f;
    FrmPregunta window(f.actions(), nullptr);
    bool focused = false;
    bool drawn = false;
    QTimer::singleShot(0, &window, [&] {
        // hasFocus needs an active window, so a matching focus widget is accepted as well.
        focused = window.CmdNo->hasFocus() || window.focusWidget() == window.CmdNo;
        // WA_KeyboardFocusChange makes the style draw the focus rectangle.
        drawn = window.testAttribute(Qt::WA_KeyboardFocusChange);
        window.close();
    });
    window.exec();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(drawn);
}

TEST(LogoQuestion, ThemedButtonsStayNeutral)
{
    testsupport::TempDir dir;
    StyleService style({dir.file(QStringLiteral("q.ini")), [] { return QStringLiteral("u"); }, {}, nullptr});
    LogoFixture f;
    FrmPregunta window(f.actions(), &style);
    // Both answer buttons take the neutral colour rather than the confirm or cancel colour.
    for (QPushButton* b : {window.cmdSi, window.CmdNo})
        EXPECT_NE(b->styleSheet().indexOf(QStringLiteral("#dadde0")), -1) << b->text().toStdString();
    EXPECT_DOUBLE_EQ(window.Label1->font().pointSizeF(), 13.5); // larger than 12 points: keeps its font
}

TEST(RequestStatus, TestServiceAddresses)
{
    // Matching ignores case, as the upper-case host shows. An address with no match, or an empty
    // one, reads as production.
    const std::pair<const char*, bool> cases[] = {
        {"https://wswhomo.example/wsfev1/service.asmx", true},
        {"  https://servicios1.example/wsfev1/service.asmx", false},
        {"", false},
        {"homologacion.example", false}, // found at the first character only
        {"https://HOMO.example", true},
    };
    for (auto [url, test] : cases)
        EXPECT_EQ(isTestServiceUrl(QLatin1String(url)), test) << url;

    // The window reads the address through the callback when it is built and labels its mode from
    // it.
    frmStatusPeticionRentas test([] { return QStringLiteral("https://wswhomo.example"); }, nullptr);
    EXPECT_EQ(test.LblModo->text(), QStringLiteral("AMBIENTE DE PRUEBA"));
    frmStatusPeticionRentas production([] { return QString(); }, nullptr);
    EXPECT_EQ(production.LblModo->text(), QStringLiteral("MODO PRODUCCION"));
    EXPECT_FALSE(production.cmdCerrar->isVisibleTo(&production));
    // The timer starts with the window and fires every 500 ms.
    EXPECT_TRUE(production.Timer1->isActive());
    EXPECT_EQ(production.Timer1->interval(), 500);
}

TEST(RequestStatus, LogLinesAndDots)
{
    testsupport::FakeEventPump pump;
    frmStatusPeticionRentas window([] { return QString(); }, nullptr, &pump);
    // The timer is stopped so that only the test drives tick.
    window.Timer1->stop();
    window.show();
    for (const char* line : {"A", "B", "C"})
        window.AgregaMensaje(QLatin1String(line));
    // Each message is appended as its own line ending in a newline.
    EXPECT_EQ(window.txtDisplay->toPlainText(), QStringLiteral("A\nB\nC\n"));
    for (int i = 0; i < 30; ++i)
        window.AgregaMensaje(QStringLiteral("linea %1").arg(i));
    QScrollBar* scroll = window.txtDisplay->verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    // After the log overflows, it stays scrolled to its last line.
    EXPECT_EQ(scroll->value(), scroll->maximum());

    QStringList dots;
    for (int i = 0; i < 6; ++i) {
        window.tick();
        dots << window.lblProgress->text();
    }
    // Four states repeat in turn: empty, one, two and three dots; each tick runs the pump once.
    EXPECT_EQ(dots, (QStringList{"", ".", "..", "...", "", "."}));
    EXPECT_EQ(pump.calls, 6);
    window.hide();
}

TEST(ReceptionWindow, ThemedWithItsLabels)
{
    testsupport::TempDir dir;
    StyleService style({dir.file(QStringLiteral("q.ini")), [] { return QStringLiteral("u"); }, {}, nullptr});
    FrmNotificacionRecepcioon window(&style);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Recepcionando..."));
    EXPECT_EQ(window.LblTitulo->text(), QStringLiteral("Recepcionando informacion de Puntos de Venta"));
    // With no ini file, the window gets the default theme's background.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0xEB, 0xEC, 0xEE));
}

TEST(SalesStub, FieldsBoundByNameAndEmptyOperations)
{
    FrmMvVentas form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Form1"));
    // Fields are tied to columns by their DataField property and reached by index.
    EXPECT_EQ(form.txtfields[0]->property("DataField").toString(), QStringLiteral("sucursal"));
    EXPECT_EQ(form.txtfields[2]->property("DataField").toString(), QStringLiteral("numero"));
    form.AgregoRegargo(10);
    form.AnulacionCompleta(1, 2, 3, QStringLiteral("A"));
    form.ObtieneBorrador();
    form.MSComm1_OnComm();
    // The stub's operations are empty, so calling them changes none of its bound fields.
    EXPECT_TRUE(form.txtfields[0]->text().isEmpty());
}

} // namespace
