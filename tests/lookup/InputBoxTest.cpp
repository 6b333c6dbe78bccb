/*
 * Tests the input box clsInputBox and its window FrmInputBox: the picture chosen by icon number,
 * the answer for each way of closing, password masking, theming and layout fit. The helper open
 * swaps the modal show for a hook, so Abrir runs without blocking. The hook shows the window,
 * records what it displays, lets the test work it, and then expects it hidden. Each Abrir builds a
 * fresh window, so what is set between calls is what the next window shows.
 */
#include "dialogs/StyleService.h"
#include "lookup/clsInputBox.h"
#include "support/ScreenFit.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lookup;

namespace {

// Opens the box, lets `act` work the shown window, and keeps what the window showed.
struct Opened {
    QString answer;
    QString title;
    QString prompt;
    QString shownText;
    QString source;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // How far the window's centre lies from the screen's centre in pixels; zero on both axes means
    // centred.
    QPoint centreOffset;
};

Opened open(clsInputBox& box, const std::function<void(FrmInputBox&)>& act)
{
    Opened o;
    // The hook receives the window as a QDialog; the reference cast throws std::bad_cast if it is
    // not a FrmInputBox.
    box.setModalShow([&](QDialog& w) {
        auto& f = dynamic_cast<FrmInputBox&>(w);
        // The window is shown first so that its geometry and screen are those of the displayed
        // window.
        f.show();
        o.title = f.windowTitle();
        o.prompt = f.lblDescripcion->text();
        o.shownText = f.txtfields->text();
        o.source = f.ImgPrincipal->property("source").toString();
        o.echo = f.txtfields->echoMode();
        const QRect screen = f.screen()->geometry();
        o.centreOffset =
            QPoint(f.x() + f.width() / 2 - screen.width() / 2, f.y() + f.height() / 2 - screen.height() / 2);
        act(f);
        // Whatever act did must have closed the window.
        EXPECT_FALSE(f.isVisible());
    });
    o.answer = box.Abrir();
    return o;
}

} // namespace

TEST(InputBoxTest, PictureTable)
{
    // Icon numbers 1 to 6 name their own picture; 0, 7 and -1 all fall back to the picture of 4.
    const QList<std::pair<int, const char*>> table = {
        {1, "ImgCortaplumas"}, {2, "ImgConfiguracion"}, {3, "ImgCandado"}, {4, "ImBQS"},
        {5, "Imgusuarios"},    {6, "imgLibro"},         {0, "ImBQS"},      {7, "ImBQS"},
        {-1, "ImBQS"},
    };
    for (const auto& [icono, source] : table) {
        clsInputBox box;
        ASSERT_TRUE(box.setIcono(icono));
        // Cancelling is enough, since only the picture source is checked.
        const Opened o = open(box, [](FrmInputBox& f) { f.CmdCancelar->click(); });
        EXPECT_EQ(o.source, QLatin1String(source)) << icono;
    }
    clsInputBox box;
    // 40000 is refused, and Icono() stays 0.
    EXPECT_FALSE(box.setIcono(40000));
    EXPECT_EQ(box.Icono(), 0);
    // The six pictures differ from each other.
    FrmInputBox f(nullptr);
    QList<QImage> images;
    // The six pictures come from a window of their own, outside Abrir.
    for (int i = 1; i <= 6; ++i)
        images << f.pictureSource(i)->pixmap().toImage();
    // Each pair is compared, so any two pictures sharing an image would fail.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
}

TEST(InputBoxTest, AnswersAndDefaults)
{
    clsInputBox box;
    // With nothing set, everything shown is blank and the text is not masked.
    Opened o = open(box, [](FrmInputBox& f) { f.CmdAceptar->click(); });
    EXPECT_EQ(o.title, QString());
    EXPECT_EQ(o.prompt, QString()); // the design text does not show
    EXPECT_EQ(o.shownText, QString());
    EXPECT_EQ(o.echo, QLineEdit::Normal);

    box.setTitulo(QStringLiteral("Clave"));
    box.setTextoDetalle(QStringLiteral("Ingrese la clave"));
    box.setRespuestaDefault(QStringLiteral("x"));
    o = open(box, [](FrmInputBox& f) {
        f.txtfields->clear();
        // Spaces around the answer are kept, and Return accepts just as the button does.
        QTest::keyClicks(f.txtfields, QStringLiteral("  dos  "));
        QTest::keyClick(f.txtfields, Qt::Key_Return);
    });
    EXPECT_EQ(o.answer, QStringLiteral("  dos  "));
    EXPECT_EQ(o.title, QStringLiteral("Clave"));
    EXPECT_EQ(o.prompt, QStringLiteral("Ingrese la clave"));
    EXPECT_EQ(o.shownText, QStringLiteral("x")); // a fresh window: the first answer does not carry over
    EXPECT_LE(std::abs(o.centreOffset.x()), 1);
    EXPECT_LE(std::abs(o.centreOffset.y()), 1);

    // Cancel, Escape and closing the window each end with an empty answer.
    for (const auto& end : std::initializer_list<std::function<void(FrmInputBox&)>>{
             [](FrmInputBox& f) { f.CmdCancelar->click(); },
             [](FrmInputBox& f) { QTest::keyClick(f.txtfields, Qt::Key_Escape); },
             [](FrmInputBox& f) { f.close(); }})
        EXPECT_EQ(open(box, end).answer, QString());
}

TEST(InputBoxTest, PasswordCharacterMasksTheScreenOnly)
{
    clsInputBox box;
    // A password character set together with multiline still masks the line edit.
    box.setPassWordChar(QStringLiteral("*"));
    box.setMultiline(true);
    const Opened o = open(box, [](FrmInputBox& f) {
        QTest::keyClicks(f.txtfields, QStringLiteral("secreto"));
        // The field is grabbed masked and then unmasked, and the two images must differ; the mask
        // is restored before accepting.
        const QImage shown = f.txtfields->grab().toImage();
        f.txtfields->setEchoMode(QLineEdit::Normal);
        const QImage clear = f.txtfields->grab().toImage();
        f.txtfields->setEchoMode(QLineEdit::Password);
        EXPECT_NE(shown, clear);
        f.CmdAceptar->click();
    });
    EXPECT_EQ(o.echo, QLineEdit::Password);
    // The answer is the typed text, not the mask.
    EXPECT_EQ(o.answer, QStringLiteral("secreto"));
}

TEST(InputBoxTest, TheWindowIsThemed)
{
    testsupport::TempDir dir;
    // An ini file in a temporary folder and user name 'u' are enough for the service to supply a
    // style.
    dialogs::StyleService style(
        {dir.file(QStringLiteral("qelvix.ini")), [] { return QStringLiteral("u"); }, {}, nullptr});
    FrmInputBox f(&style);
    EXPECT_FALSE(f.CmdAceptar->styleSheet().isEmpty());
}

// The buttons lie inside the window (it was 117 px high, its buttons ending at 129 px).
TEST(InputBoxTest, EveryControlFitsAtTheDefaultSizeAndOnASmallScreen)
{
    // The helper checks the window on the screens it tries, with a title set; each problem it
    // finds becomes one line of the failure message.
    FrmInputBox w(nullptr);
    w.setWindowTitle(QStringLiteral("Atencion"));
    const QStringList problems = testsupport::fitProblemsOnScreens(&w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
