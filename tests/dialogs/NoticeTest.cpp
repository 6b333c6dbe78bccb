/*
 * Checks FrmMsgBox, the timed notice window, and the ways MsgBoxTemporal reaches an operator. The
 * window picks one of five images from a style value, and run blocks until a time-out in seconds
 * passes or the operator closes it; timedOut and closedByOperator report which happened. Three
 * operators are swapped in. A scripted one expects each prompt, an automatic one only logs, and
 * NoticeWindowOperator shows notices in the window and passes other messages to the operator it
 * wraps.
 */
#include "dialogs/FrmMsgBox.h"
#include "dialogs/StyleService.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

// Sends a key press straight to the widget, whatever has focus, with no matching release.
void press(QWidget* w, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
}

TEST(NoticeImage, OneSlotPerStyleValue)
{
    // Styles 16, 64, 32 and 48 pick slots 0 to 3; every other value, zero and negatives included,
    // picks the last slot, 4.
    const std::pair<int, int> cases[] = {{16, 0}, {64, 1}, {32, 2}, {48, 3},
                                         {0, 4},  {1, 4},  {20, 4}, {-1, 4}};
    for (auto [styleValue, slot] : cases) {
        EXPECT_EQ(imageSlotFor(styleValue), slot) << styleValue;
        FrmMsgBox box(QStringLiteral("t"), QStringLiteral("m"), 0, nullptr);
        box.showImageFor(styleValue);
        // Exactly one of the five images is visible.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(box.Image1[size_t(i)]->isVisibleTo(&box), i == slot) << styleValue << " slot " << i;
    }
}

TEST(NoticeWindow, ShowsItsOwnTitleAndMessage)
{
    // Two live windows check that title and message are held per window.
    FrmMsgBox first(QStringLiteral("Primero"), QStringLiteral("uno"), 0, nullptr);
    FrmMsgBox second(QStringLiteral("Segundo"), QStringLiteral("dos"), 0, nullptr);
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Segundo"));
    EXPECT_EQ(second.LblMensaje->text(), QStringLiteral("dos"));
    EXPECT_TRUE(second.CmdAceptar->isDefault());
    second.Titulo = QStringLiteral("Otro");
    second.mensaje = QStringLiteral("tres");
    // ActualizarLeyenda copies Titulo and mensaje back into the title bar and label.
    second.ActualizarLeyenda();
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Otro"));
    EXPECT_EQ(second.LblMensaje->text(), QStringLiteral("tres"));
}

TEST(NoticeWindow, TimeOutClosesItByItself)
{
    FrmMsgBox box(QStringLiteral("Aviso"), QStringLiteral("Error en la sentencia"), 1, nullptr);
    // With a one-second time-out, run returns by itself and leaves the window hidden.
    box.run();
    EXPECT_TRUE(box.timedOut());
    EXPECT_FALSE(box.closedByOperator());
    EXPECT_FALSE(box.isVisible());
}

TEST(NoticeWindow, OperatorClosingEarlyStillWaitsForTheDeadline)
{
    FrmMsgBox box(QStringLiteral("Aviso"), QStringLiteral("m"), 1, nullptr);
    bool visibleAfterClick = true;
    // The click runs inside run's loop. The window hides at once, but run returns only at the
    // deadline, and the result counts as the operator's close.
    QTimer::singleShot(0, &box, [&] {
        box.CmdAceptar->click();
        visibleAfterClick = box.isVisible();
    });
    box.run();
    EXPECT_FALSE(visibleAfterClick);
    EXPECT_TRUE(box.closedByOperator());
    EXPECT_FALSE(box.timedOut());
}

TEST(NoticeWindow, WithoutTimeOutWaitsForTheOperatorAndIgnoresEsc)
{
    FrmMsgBox box(QStringLiteral("Aviso"), QStringLiteral("m"), 0, nullptr);
    bool openAfterEsc = false;
    QTimer::singleShot(0, &box, [&] {
        // Escape is ignored; Return presses the default Aceptar button and ends run.
        press(&box, Qt::Key_Escape);
        openAfterEsc = box.isVisible();
        press(&box, Qt::Key_Return);
    });
    box.run();
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(box.closedByOperator());
    EXPECT_FALSE(box.isVisible());
}

TEST(NoticeWindow, CloseBoxClosesLikeTheButton)
{
    // With a negative time-out, closing through the title-bar close box counts as the operator's
    // close.
    FrmMsgBox box(QStringLiteral("Aviso"), QStringLiteral("m"), -5, nullptr);
    QTimer::singleShot(0, &box, [&] { box.close(); });
    box.run();
    EXPECT_TRUE(box.closedByOperator());
}

TEST(NoticeWindow, IsThemedInItsLoad)
{
    testsupport::TempDir dir;
    testsupport::FakeEventPump pump;
    // A settings file that does not exist and an empty database give the default theme.
    StyleService style({dir.file(QStringLiteral("none.ini")), [] { return QStringLiteral("u"); },
                        [] { return QString(); }, &pump});
    FrmMsgBox box(QStringLiteral("Aviso"), QStringLiteral("m"), 0, &style);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0xEB, 0xEC, 0xEE));
    // "&Aceptar" is the default button: the confirm colour.
    EXPECT_NE(box.CmdAceptar->styleSheet().indexOf(QStringLiteral("#7bbb8a")), -1);
}

TEST(TimedNotice, GoesThroughTheOperator)
{
    testsupport::ScriptedOperator op;
    op.expectNotice(QStringLiteral("No se permite borrar tablas"));
    // The scripted operator must receive exactly this notice text.
    platform::MsgBoxTemporal::MostrarAvisoTemporal(op, QStringLiteral("No se permite borrar tablas"), 16,
                                                   QStringLiteral("Aviso"), 0);
    EXPECT_TRUE(op.allAnswered());
}

TEST(TimedNotice, AutomaticOperatorDoesNotWait)
{
    QStringList log;
    // The automatic operator writes the notice to its log callback instead of waiting.
    platform::AutomaticOperator automatic([&](const QString& line) { log << line; });
    platform::MsgBoxTemporal::MostrarAvisoTemporal(automatic, QStringLiteral("Error en sentencia"), 0,
                                                   QStringLiteral("Aviso"), 0);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("Error en sentencia")));
}

TEST(TimedNotice, ScreenOperatorShowsTheNoticeWindowAndPassesTheRestOn)
{
    testsupport::ScriptedOperator inner;
    inner.expectMessage(QStringLiteral("Desea"), platform::Yes);
    // Messages that are not notices pass through to the inner operator and return its answer.
    NoticeWindowOperator op(inner, nullptr);
    EXPECT_EQ(op.message(QStringLiteral("Desea seguir?"), platform::style::YesNo, QStringLiteral("t"),
                         platform::No),
              platform::Yes);
    // The window with a time-out of one second hides itself; nothing reaches the inner operator.
    platform::MsgBoxTemporal::MostrarAvisoTemporal(op, QStringLiteral("Error"), 48, QStringLiteral("Aviso"),
                                                   1);
    // The inner operator saw only the question, so the notice never reached it.
    EXPECT_TRUE(inner.allAnswered());
    EXPECT_EQ(inner.prompts().size(), 1);
}

} // namespace
