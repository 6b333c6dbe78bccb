/*
 * Tests how StyleService reads per-user, per-database style settings from an ini file and applies
 * them to a window tree through AplicarEstilo. The Styling fixture builds each service on an ini
 * file in a temporary folder, with a fixed user, a database name tests can clear, and a counting
 * event pump. writeIni and styleWith write the file before a service is made. UpdateLikeForm gives
 * a typical form, and tests compare its palettes, fonts, style sheets or rendered pixels with
 * theme colours. EstaEnSSTab and controlsOf are checked on nested containers.
 */
#include "dialogs/Styling.h"
#include "dialogs/StyleService.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace dialogs;

// A stand-in for the family's toolbar control.
class UtilZel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Theme MEMBER theme)
public:
    using QWidget::QWidget;
    // Records the style number it is given; Q_INVOKABLE makes it callable through the meta-object
    // system.
    Q_INVOKABLE void ApplyColorStyle(int style) { applied = style; }
    // -1 means the Theme property was never written.
    int theme = -1;
    int applied = -1;
};

namespace {

// Splits a 0xRRGGBB value into its three bytes, so 0xEBECEE gives (235, 236, 238).
QColor hex(quint32 rrggbb)
{
    return QColor(int(rrggbb >> 16) & 0xFF, int(rrggbb >> 8) & 0xFF, int(rrggbb) & 0xFF);
}

class Styling : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::FakeEventPump pump;
    QString database = QStringLiteral("empresa1");

    StyleService service()
    {
        // The database is read from the member on each call, so clearing it changes the sections
        // of services made afterwards.
        return StyleService({dir.file(QStringLiteral("qelvix.ini")), [] { return QStringLiteral("cajero1"); },
                             [this] { return database; }, &pump});
    }
    void writeIni(const QByteArray& text)
    {
        QFile f(dir.file(QStringLiteral("qelvix.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void styleWith(const QByteArray& styles)
    {
        // Section names are the upper-case user and database joined by an underscore, followed by
        // the setting name; lines end in CRLF.
        writeIni("[CAJERO1_EMPRESA1Styles]\r\nStyles=" + styles + "\r\n");
    }
};

// A window shaped like the update window: log, date box, buttons, a check box and a grid.
struct UpdateLikeForm {
    QDialog window;
    QLabel* title = new QLabel(QStringLiteral("Fecha de la ultima actualizacion"), &window);
    QLineEdit* date = new QLineEdit(QStringLiteral("15/01/2024"), &window);
    QLineEdit* whiteBox = new QLineEdit(QStringLiteral("blanco"), &window);
    QPushButton* start = new QPushButton(QStringLiteral("&Iniciar"), &window);
    QPushButton* change = new QPushButton(QStringLiteral("&Cambiar Fecha"), &window);
    QPushButton* quit = new QPushButton(QStringLiteral("&Salir"), &window);
    QPushButton* accept = new QPushButton(QStringLiteral("&Aceptar"), &window);
    QCheckBox* onlyNew = new QCheckBox(QStringLiteral("Solo Campos nuevos"), &window);
    QTableWidget* grid = new QTableWidget(3, 2, &window);
    QLabel* whiteLabel = new QLabel(QStringLiteral("aviso"), &window);

    UpdateLikeForm()
    {
        window.setObjectName(QStringLiteral("FrmUpdate"));
        window.resize(400, 260);
        title->setGeometry(10, 10, 380, 20);
        date->setGeometry(10, 40, 120, 24);
        whiteBox->setGeometry(140, 40, 120, 24);
        QPalette wp = whiteBox->palette();
        wp.setColor(QPalette::Base, Qt::white);
        wp.setColor(QPalette::Text, Qt::blue);
        whiteBox->setPalette(wp);
        onlyNew->setGeometry(10, 72, 200, 20);
        grid->setGeometry(10, 100, 380, 100);
        start->setGeometry(10, 215, 80, 30);
        change->setGeometry(100, 215, 110, 30);
        accept->setGeometry(220, 215, 80, 30);
        // Making Aceptar the default button is what gives it the confirm colour.
        accept->setDefault(true);
        quit->setGeometry(310, 215, 80, 30);
        whiteLabel->setGeometry(270, 72, 120, 20);
        QPalette lp = whiteLabel->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        whiteLabel->setPalette(lp);
    }
};

QImage saveShot(QWidget& w, const QString& name)
{
    // Images go to a screenshots folder under the working directory for inspection; the result of
    // the save is not checked.
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QImage image = w.grab().toImage();
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

QColor pixelIn(const QImage& image, const QWidget* child, QPoint offset = QPoint(4, 4))
{
    const QPoint p = child->mapTo(child->window(), offset);
    // Widget coordinates are logical, so multiplying by the device pixel ratio finds the same spot
    // on high-DPI grabs.
    return image.pixelColor(p * image.devicePixelRatio());
}

TEST_F(Styling, NoSettingsGiveThemeFourAndSegoe)
{
    // With no ini file, the defaults are Segoe UI at 9 points and theme 4.
    const StyleSettings s = service().readSettings();
    EXPECT_EQ(s.font.name, QStringLiteral("Segoe UI"));
    EXPECT_DOUBLE_EQ(s.font.size, 9);
    EXPECT_EQ(s.theme, qint16(4));

    UpdateLikeForm form;
    StyleService styles = service();
    bool flat = true;
    styles.AplicarEstilo(&form.window, flat);
    EXPECT_EQ(styles.themeNumber(), 4);
    // Theme 4 gives toolbar style 5.
    EXPECT_EQ(styles.lastToolbarStyle(), 5);
    EXPECT_EQ(form.window.palette().color(QPalette::Window), hex(0xEBECEE));
    EXPECT_EQ(form.title->palette().color(QPalette::WindowText), hex(0x2A2C2E));
    EXPECT_EQ(form.title->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(form.title->font().pointSizeF(), 9);
    EXPECT_EQ(pump.calls, 1); // the start-up text runs the pump once
}

TEST_F(Styling, SectionsCarryUserAndDatabase)
{
    EXPECT_EQ(service().sectionFor(QStringLiteral("Font")), QStringLiteral("CAJERO1_EMPRESA1Font"));
    database.clear();
    // An empty database drops its part of the name but keeps the underscore.
    EXPECT_EQ(service().sectionFor(QStringLiteral("Font")), QStringLiteral("CAJERO1_Font"));
}

TEST_F(Styling, ThemeNumbersFromTheFile)
{
    struct Case {
        QByteArray styles;
        int theme;
        int toolbar;
    } cases[] = {{"1", 1, 2}, {"7", 7, 2}, {"-2", -2, 2}, {"3.5", 4, 5}, {"abc", 0, 1}, {"\"2\"", 2, 3}};
    for (const Case& c : cases) {
        styleWith(c.styles);
        StyleService styles = service();
        QDialog w;
        bool flat = true;
        styles.AplicarEstilo(&w, flat);
        EXPECT_EQ(styles.themeNumber(), c.theme) << c.styles.constData();
        EXPECT_EQ(styles.lastToolbarStyle(), c.toolbar) << c.styles.constData();
        EXPECT_EQ(w.palette().color(QPalette::Window),
                  toQColor(paletteForTheme(c.theme, false).windowBackground))
            << c.styles.constData();
    }
}

TEST_F(Styling, AThemeThatDoesNotConvertKeepsThePreviousOne)
{
    StyleService styles = service();
    QDialog w;
    bool flat = true;
    styleWith("2");
    styles.AplicarEstilo(&w, flat);
    // 99999 lies outside qint16, so the stored theme 2 is kept.
    styleWith("99999");
    styles.AplicarEstilo(&w, flat);
    EXPECT_EQ(styles.themeNumber(), 2);
    // An explicit theme wins for the call only.
    styles.AplicarEstilo(&w, flat, 0);
    EXPECT_EQ(w.palette().color(QPalette::Window), hex(0xEFF5FA));
    EXPECT_EQ(styles.themeNumber(), 2);
}

TEST_F(Styling, ThemeOneDarkensOnlyTheMainWindow)
{
    styleWith("1");
    StyleService styles = service();
    QMainWindow main;
    // The main window is recognised by this object name; theme 1 turns it and its MDI background
    // dark.
    main.setObjectName(QStringLiteral("FrmMdi"));
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    auto* label = new QLabel(QStringLiteral("x"), mdi);
    bool flat = true;
    styles.AplicarEstilo(&main, flat);
    EXPECT_EQ(main.palette().color(QPalette::Window), hex(0x26282A));
    EXPECT_EQ(mdi->background().color(), hex(0x26282A));
    EXPECT_FALSE(label->testAttribute(Qt::WA_SetPalette)); // controls of the main window stay as they are

    UpdateLikeForm form;
    styles.AplicarEstilo(&form.window, flat);
    // Other forms under theme 1 get a lighter grey with black text.
    EXPECT_EQ(form.window.palette().color(QPalette::Window), hex(0xCDD0D3));
    EXPECT_EQ(form.title->palette().color(QPalette::WindowText), hex(0x000000));
}

TEST_F(Styling, ThemedFormScreenshotShowsThePalette)
{
    UpdateLikeForm form;
    StyleService styles = service();
    bool flat = true;
    styles.AplicarEstilo(&form.window, flat);
    form.window.show();
    const QImage shot = saveShot(form.window, QStringLiteral("themed-update-form"));

    // The top-right corner, clear of every control, shows the window colour.
    EXPECT_EQ(shot.pixelColor(QPoint(395, 5) * shot.devicePixelRatio()), hex(0xEBECEE)); // window
    EXPECT_EQ(pixelIn(shot, form.accept), hex(0x7BBB8A)); // default button: confirm
    EXPECT_EQ(pixelIn(shot, form.quit), hex(0xCE8384));   // "&Salir": cancel
    EXPECT_EQ(pixelIn(shot, form.start), hex(0xDADDE0));  // neutral
    EXPECT_EQ(pixelIn(shot, form.date), hex(0xFFFFFF));   // input background
    // A point inside the check box but right of its text shows the window colour through it.
    EXPECT_EQ(pixelIn(shot, form.onlyNew, QPoint(190, 10)), hex(0xEBECEE));
    EXPECT_EQ(pixelIn(shot, form.whiteLabel, QPoint(118, 2)),
              hex(0x000000)); // white on clear turns opaque black
    EXPECT_EQ(form.accept->palette().color(QPalette::ButtonText), hex(0x000000));
    EXPECT_EQ(form.whiteBox->palette().color(QPalette::Text),
              QColor(Qt::blue));                         // white box keeps its colours
    EXPECT_FALSE(form.whiteBox->styleSheet().isEmpty()); // but turns flat
    form.window.hide();
}

TEST_F(Styling, TabRuleAndNestingDepth)
{
    UpdateLikeForm form;
    auto* tabs = new QTabWidget(&form.window);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("uno"));
    auto* frame = new QGroupBox(QStringLiteral("marco"), page);
    auto* inTab = new QCheckBox(QStringLiteral("dentro"), frame);
    EXPECT_TRUE(EstaEnSSTab(inTab));
    EXPECT_FALSE(EstaEnSSTab(form.onlyNew));

    // The tab control as the 15th container counts; as the 16th it does not.
    QWidget* parent = page;
    // Fourteen group boxes below the tab page put at15 and at16 one container apart, on either
    // side of the depth limit.
    for (int i = 0; i < 14; ++i)
        parent = new QGroupBox(parent);
    auto* at15 = new QCheckBox(parent);
    auto* at16 = new QCheckBox(new QGroupBox(parent));
    EXPECT_TRUE(EstaEnSSTab(at15));
    EXPECT_FALSE(EstaEnSSTab(at16));

    StyleService styles = service();
    bool flat = true;
    styles.AplicarEstilo(&form.window, flat);
    // Inside a tab control, the background is the system button face rather than the theme colour.
    EXPECT_EQ(inTab->palette().color(inTab->backgroundRole()), toQColor(kSystemButtonFace));
    EXPECT_EQ(form.onlyNew->palette().color(form.onlyNew->backgroundRole()), hex(0xEBECEE));
}

TEST_F(Styling, FontsAndTheirExceptions)
{
    // " Arial " is trimmed, and the size 10.5 is used as written.
    writeIni("[CAJERO1_EMPRESA1Font]\r\nFont= Arial \r\n[CAJERO1_EMPRESA1FontSize]\r\nFontSize=10.5\r\n");
    QDialog w;
    auto* big = new QLabel(QStringLiteral("grande"), &w);
    QFont f = big->font();
    f.setPointSizeF(14);
    big->setFont(f);
    auto* small = new QLabel(QStringLiteral("chico"), &w);
    QFont g = small->font();
    g.setPointSizeF(8);
    small->setFont(g);
    auto* symbol = new QPushButton(QStringLiteral("r"), &w);
    symbol->setFont(QFont(QStringLiteral("Marlett"), 8));
    StyleService styles = service();
    bool flat = false;
    styles.AplicarEstilo(&w, flat);
    // A 14-point font is kept as it is, while the 8-point label takes the configured font.
    EXPECT_EQ(big->font().pointSizeF(), 14);
    EXPECT_EQ(small->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(small->font().pointSizeF(), 10.5);
    // The symbol font keeps its family.
    EXPECT_EQ(symbol->font().family(), QStringLiteral("Marlett"));
    EXPECT_TRUE(symbol->styleSheet().isEmpty()); // no flat style: not graphical
}

TEST_F(Styling, ToolbarControlsGetTheToolbarStyle)
{
    // Theme 0 maps to toolbar style 1, which is both written to Theme and passed to
    // ApplyColorStyle.
    styleWith("0");
    QDialog w;
    auto* bar = new UtilZel(&w);
    auto* nested = new UtilZel(new QGroupBox(&w));
    StyleService styles = service();
    bool flat = true;
    styles.AplicarEstilo(&w, flat);
    EXPECT_EQ(bar->theme, 1);
    EXPECT_EQ(bar->applied, 1);
    // Toolbar controls nested inside other containers are found too.
    EXPECT_EQ(nested->applied, 1);
}

TEST_F(Styling, InnerPartsOfCompositeControlsAreNotControls)
{
    UpdateLikeForm form;
    const QList<QWidget*> controls = controlsOf(&form.window);
    // The form's ten direct children count as controls, while the grid's own viewport and scroll
    // bars do not.
    EXPECT_EQ(controls.size(), 10);
    for (QWidget* c : controls)
        EXPECT_EQ(c->parentWidget(), &form.window);
}

} // namespace

#include "StylingTest.moc"
