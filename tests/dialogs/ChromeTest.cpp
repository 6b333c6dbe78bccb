/*
 * Exercises the window-chrome helpers: status-bar setup against an in-memory till table, the
 * start-up text on the splash and main window, the family icon with flat toolbars, and the
 * progress-bar text and drawing. TillTable plugs two lambdas into StatusBarContext, so the status
 * bar's two database calls are recorded and answered from a map, and the insert callback adds the
 * till-one row itself. StatusBarFixture builds a 640-pixel bar and a filled context. Tests then
 * call InicializaBarraEstado and read panels back through statusPanel by key. FakeEventPump counts
 * pump calls, so tests can check when a helper yields to the event loop.
 */
#include "dialogs/WindowChrome.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace dialogs;

// A stand-in for the family's toolbar control with its flat-style property.
class FlatBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant StyleBar MEMBER styleBar)
public:
    using QWidget::QWidget;
    // Written by AsignarIconoYBarras through the StyleBar property; it stays an invalid QVariant
    // on bars that are skipped.
    QVariant styleBar;
};

namespace {

// A till table in memory behind the status bar's two database calls.
struct TillTable {
    // Keys are stored padded, and lookups compare trimmed keys, so "   1" matches "1".
    QMap<QString, QString> rows; // code -> description
    // Every SQL text passed to ejecutaConsultaSQL, in call order, so tests can count inserts.
    QStringList statements;
    // Table names passed to datosTabla, in call order.
    QStringList tables;

    void plugInto(StatusBarContext& c)
    {
        c.datosTabla = [this](const QString& table, const QString& keyColumn, const QString& key,
                              const QString& column) {
            tables << table;
            // Expectations inside the callback fail the running test if the status bar asks for
            // another key column or value column.
            EXPECT_EQ(keyColumn, QStringLiteral("IdCajas"));
            EXPECT_EQ(column, QStringLiteral("Descripcion"));
            // Linear scan with both sides trimmed; the description is trimmed too, so "Caja
            // principal " shows without its trailing space.
            for (auto it = rows.begin(); it != rows.end(); ++it)
                if (it.key().trimmed() == key.trimmed())
                    return it.value().trimmed();
            // No match gives an empty description.
            return QString();
        };
        c.ejecutaConsultaSQL = [this](const QString& sql) {
            statements << sql;
            // Ignores the statement text and adds the till-one row, as a successful insert would.
            rows.insert(QStringLiteral("   1"), QStringLiteral("CAJA 1"));
        };
    }
};

struct StatusBarFixture {
    QStatusBar bar;
    QString caja;
    TillTable till;
    StatusBarContext context;

    StatusBarFixture()
    {
        // 640 pixels at 15 twips per pixel is the 9600 twips that statusPanelWidths is checked
        // against.
        bar.resize(640, 20); // 9600 twips
        context.servidor = QStringLiteral("SRV1");
        context.usuario = QStringLiteral("sa");
        context.baseDeDatos = QStringLiteral("EMPRESA1");
        // The status bar writes the chosen till number back through this pointer.
        context.caja = &caja;
        context.version = QVersionNumber(1, 0, 2248);
        till.plugInto(context);
    }
    // statusPanel finds a panel by key; an empty key finds the date panel.
    QString text(const char* key) { return statusPanel(&bar, QLatin1String(key))->text(); }
};

TEST(StatusBar, PanelWidthsAreSharesOfTheBar)
{
    // Shares of 9600 are 5% = 480, 15% = 1440 three times, 10% = 960 twice and 30% = 2880, and
    // together they add up to 9600.
    EXPECT_EQ(statusPanelWidths(9600), (std::array<int, 7>{480, 1440, 1440, 1440, 960, 960, 2880}));
    // A zero width gives zero to all seven panels.
    EXPECT_EQ(statusPanelWidths(0), (std::array<int, 7>{}));
}

TEST(StatusBar, EmptyTillTableGetsTillOne)
{
    StatusBarFixture f;
    // The empty table makes the till default to 1 and triggers exactly one insert; the two lookups
    // go to the @Admin_ table first and then to V_TA_Cajas.
    InicializaBarraEstado(&f.bar, QString(), f.context);
    EXPECT_EQ(f.caja, QStringLiteral("1"));
    ASSERT_EQ(f.till.statements.size(), 1);
    EXPECT_EQ(f.till.statements.first(),
              QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('   1','CAJA 1')"));
    EXPECT_EQ(f.till.tables,
              (QStringList{QStringLiteral("@Admin_V_TA_Cajas"), QStringLiteral("V_TA_Cajas")}));
    EXPECT_EQ(f.text("CAJA"), QStringLiteral("1 CAJA 1"));
    EXPECT_EQ(f.text("SERVER"), QStringLiteral("Srv: SRV1"));
    EXPECT_EQ(f.text("BASEDEDATOS"), QStringLiteral("Db: EMPRESA1"));
    EXPECT_EQ(statusPanel(&f.bar, QStringLiteral("BASEDEDATOS"))->toolTip(), QStringLiteral("Db: EMPRESA1"));
    EXPECT_EQ(f.text("USUARIO"), QStringLiteral("Uid: sa"));
    EXPECT_EQ(f.text("VERSION"), QStringLiteral("V.1.0.2248"));
    EXPECT_FALSE(f.text("").isEmpty()); // the date
    // The message panel's 30% share is 2880 twips, which becomes 2880 / 15 = 192 pixels.
    EXPECT_EQ(statusPanel(&f.bar, QStringLiteral("MENSAJE"))->width(), 2880 / 15);
}

// The date reads day first under any locale (C.UTF-8 gave "14 Dec 2026", an English one "12/14/26").
TEST(StatusBar, TheDateIsDayMonthYearWhateverTheLocale)
{
    // The default locale is process-wide, so it is saved here and restored at the end.
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        StatusBarFixture f;
        // Reading the date before and after the call lets the check pass if midnight falls in
        // between.
        const QDate before = QDate::currentDate();
        InicializaBarraEstado(&f.bar, QString(), f.context);
        const QDate after = QDate::currentDate();
        const QString shown = f.text("");
        EXPECT_TRUE(shown == before.toString(QStringLiteral("dd/MM/yyyy")) ||
                    shown == after.toString(QStringLiteral("dd/MM/yyyy")))
            << locale.name().toStdString() << ": " << shown.toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(StatusBar, ExistingTillAndTypedUser)
{
    StatusBarFixture f;
    // A padded code and a trailing space check that both sides are trimmed, for matching and for
    // display.
    f.till.rows.insert(QStringLiteral("   1"), QStringLiteral("Caja principal "));
    // A non-empty nombreUsuario takes the place of usuario in the user panel.
    f.context.nombreUsuario = QStringLiteral("CAJERO1");
    InicializaBarraEstado(&f.bar, QStringLiteral("Inicio"), f.context);
    // When the till is found, no insert is issued.
    EXPECT_TRUE(f.till.statements.isEmpty());
    EXPECT_EQ(f.text("CAJA"), QStringLiteral("1 Caja principal"));
    EXPECT_EQ(f.text("USUARIO"), QStringLiteral("Uid: CAJERO1"));
    EXPECT_EQ(f.text("MENSAJE"), QStringLiteral("Inicio"));
}

TEST(StatusBar, LaterCallsChangeOnlyTheMessage)
{
    StatusBarFixture f;
    InicializaBarraEstado(&f.bar, QString(), f.context);
    f.context.servidor = QStringLiteral("OTRO");
    // A second call on the same bar only refreshes the message: the new server is not shown, no
    // second insert runs and no labels are added.
    InicializaBarraEstado(&f.bar, QStringLiteral("Listo"), f.context);
    EXPECT_EQ(f.text("MENSAJE"), QStringLiteral("Listo"));
    EXPECT_EQ(f.text("SERVER"), QStringLiteral("Srv: SRV1"));
    EXPECT_EQ(f.till.statements.size(), 1);
    EXPECT_EQ(f.bar.findChildren<QLabel*>().size(), 7);
}

TEST(StatusBar, FailedInsertShowsTheTillAlone)
{
    StatusBarFixture f;
    // An insert that adds nothing leaves the lookup empty, so the panel shows the till number and
    // a space.
    f.context.ejecutaConsultaSQL = [](const QString&) {};
    InicializaBarraEstado(&f.bar, QString(), f.context);
    EXPECT_EQ(f.text("CAJA"), QStringLiteral("1 "));
}

TEST(StatusBar, TillTextIsQuotedInTheStatement)
{
    // "1'" is right-aligned to four characters before its quote is doubled, giving "  1''"; the
    // description "CAJA 1'" gets the same doubling.
    EXPECT_EQ(
        tillInsertStatement(QStringLiteral("1'")),
        QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('  1''','CAJA 1''')"));
}

TEST(StartupText, ReachesTheSplashAndTheMainWindow)
{
    testsupport::FakeEventPump pump;
    QWidget splash;
    splash.setObjectName(QStringLiteral("FrmSplash"));
    auto* version = new QLabel(&splash);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setVisible(false);
    QWidget mdi;
    mdi.setObjectName(QStringLiteral("frmMdi"));
    auto* desc = new QLabel(&mdi);
    desc->setObjectName(QStringLiteral("LblDescBotonera"));

    // The text is trimmed before it reaches the splash title, the hidden lblVersion (which is then
    // shown) and the main window's LblDescBotonera; both windows are found by object name.
    MostrarEstadoInicio(QStringLiteral("  Conectando  "), false, &pump);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("KEST GESTION - Conectando"));
    EXPECT_EQ(version->text(), QStringLiteral("Conectando"));
    EXPECT_TRUE(version->isVisibleTo(&splash));
    EXPECT_EQ(desc->text(), QStringLiteral("Conectando"));
    // With the flag false, the pump is not run.
    EXPECT_EQ(pump.calls, 0);

    // Blank text shows as "..." and the true flag runs the pump once.
    MostrarEstadoInicio(QStringLiteral("   "), true, &pump);
    EXPECT_EQ(desc->text(), QStringLiteral("..."));
    EXPECT_EQ(pump.calls, 1);
}

TEST(WindowIcon, FamilyIconAndFlatToolbars)
{
    testsupport::FakeEventPump pump;
    QWidget window;
    auto* bar = new FlatBar(&window);
    // Only the bar with this object name receives the style value.
    bar->setObjectName(QStringLiteral("UtilZel1"));
    auto* other = new FlatBar(&window);
    other->setObjectName(QStringLiteral("Otra"));
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    AsignarIconoYBarras(&window, QIcon(pm), QVariant(1), &pump);
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(bar->styleBar, QVariant(1));
    EXPECT_FALSE(other->styleBar.isValid());
    EXPECT_EQ(pump.calls, 1);

    // Without the family icon a window keeps its own.
    QWidget own;
    own.setWindowIcon(QIcon(pm));
    const qint64 key = own.windowIcon().cacheKey();
    // A null icon leaves the window's own icon in place, shown by the unchanged cacheKey, and a
    // null pump is accepted.
    AsignarIconoYBarras(&own, QIcon(), QVariant(0), nullptr);
    EXPECT_EQ(own.windowIcon().cacheKey(), key);
}

TEST(ProgressBar, TextTable)
{
    // Values are rounded to a whole percent. A result of zero shows no number, and values above
    // 100 or below 0 are shown as they are. So 45.5 gives 46, and 0.4 gives no number.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"Grabando", 45, "Grabando 45%"},
        {"Grabando", 0, "Grabando %"},
        {"Grabando", 150, "Grabando 150%"},
        {"x", 45.5, "x 46%"},
        {"x", 0.4, "x %"},
        {"x", -5, "x -5%"},
    };
    for (auto [caption, value, text] : cases)
        EXPECT_EQ(progressBarText(QLatin1String(caption), value), QLatin1String(text)) << value;
}

TEST(ProgressBar, DrawsTheBarInItsColour)
{
    QLabel box;
    box.resize(200, 20);
    QPalette p = box.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    box.setPalette(p);
    const OleColor green = oleRgb(0, 160, 0);
    // Half of the 200-pixel box is filled from the left in the bar colour, and the right edge
    // keeps the white base.
    DibujaBarraProgreso(&box, 50, green, QStringLiteral("Grabando"));
    const QImage half = box.pixmap().toImage();
    EXPECT_EQ(half.pixelColor(2, 2), QColor(0, 160, 0));
    EXPECT_EQ(half.pixelColor(197, 2), QColor(Qt::white));

    DibujaBarraProgreso(&box, 0, green, QStringLiteral("Grabando"));
    EXPECT_EQ(box.pixmap().toImage().pixelColor(2, 2), QColor(Qt::white));
    // 150 is drawn as a full bar, up to the last column, 199.
    DibujaBarraProgreso(&box, 150, green, QStringLiteral("Grabando"));
    EXPECT_EQ(box.pixmap().toImage().pixelColor(199, 2), QColor(0, 160, 0));
}

} // namespace

#include "ChromeTest.moc"
