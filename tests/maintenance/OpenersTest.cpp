/*
 * Checks the maintenance openers: each returns a new window with the expected title, and closing
 * it leads to its deletion. Every window is also checked to fit its texts on the screens, whether
 * built with or without a StyleService, with a screenshot saved for each. MV_EJERCICIOS is created
 * before any window opens.
 */
#include "MaintenanceFixture.h"

#include "dialogs/StyleService.h"
#include "maintenance/FrmActStockHist.h"
#include "maintenance/FrmCambiaProvDeOC.h"
#include "maintenance/Openers.h"
#include "support/FitCheck.h"
#include "support/ScreenFit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

TEST_F(MaintTest, OpenersMakeAFreshWindowThatGoesWhenItCloses)
{
    exec("CREATE TABLE MV_EJERCICIOS (Periodo int, [Fecha DESDE] datetime, [Fecha Hasta] datetime, Cerrado "
         "int)");
    const QList<QPair<QString, std::function<QWidget*()>>> openers{
        {QStringLiteral("Actualiza Marca Asiento de Cierre/Cancelacion"),
         [this] { return maintenance::abrirFrmMarcaCierre(session); }},
        {QStringLiteral("Anulacion de Asientos de Cierre y Apertura"),
         [this] { return maintenance::abrirCAsientosAnula(session, nullptr); }},
        {QStringLiteral("Controlar de Asientos Contables"),
         [this] { return maintenance::abrirCEmpresas(session, nullptr); }},
        {QStringLiteral("Actualizaciones"), [this] { return maintenance::abrirFrmArticulos(session); }},
        {QStringLiteral("Actualizacion de Codigos de Centros de Costo"),
         [this] { return maintenance::abrirFrmSvtCCostos(session); }},
    };
    for (const auto& [title, open] : openers) {
        // A QPointer becomes null once the widget is deleted, which lets the test see the delete
        // that closing queues.
        QPointer<QWidget> w = open();
        ASSERT_TRUE(w) << title.toStdString();
        EXPECT_EQ(w->windowTitle(), title);
        w->show();
        EXPECT_TRUE(w->close());
        // Deletions posted by deleteLater only happen when DeferredDelete events are delivered, so
        // they are flushed before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << title.toStdString();
    }
}

TEST_F(MaintTest, EveryWindowShowsItsTextsWhole)
{
    exec("CREATE TABLE MV_EJERCICIOS (Periodo int, [Fecha DESDE] datetime, [Fecha Hasta] datetime, Cerrado "
         "int)");
    dialogs::StyleService style({ts.dir().file(QStringLiteral("qelvix.ini")),
                                 [] { return QStringLiteral("OPERADOR"); },
                                 [] { return QStringLiteral("DEMO"); }, nullptr});
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(maintenance::abrirFrmMarcaCierre(session));
    windows.emplace_back(maintenance::abrirCAsientosAnula(session, &style));
    windows.emplace_back(maintenance::abrirCEmpresas(session, &style));
    windows.emplace_back(maintenance::abrirFrmArticulos(session));
    windows.emplace_back(maintenance::abrirFrmSvtCCostos(session));
    windows.emplace_back(new maintenance::FrmCambiaProvDeOC(session, &style, {}, {}));
    windows.emplace_back(new maintenance::FrmActStockHist(session, &style, {}));
    for (const auto& w : windows) {
        // Each window is owned by its unique_ptr, so delete-on-close is turned off to keep that
        // the only owner.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        // Pending layout and paint events are handled first, so the screenshot and fit check see
        // the laid-out window.
        QApplication::processEvents();
        testsupport::saveScreenshot(w.get(), w->objectName());
        const QStringList problems = testsupport::fitProblemsOnScreens(w.get());
        EXPECT_TRUE(problems.isEmpty()) << w->objectName().toStdString() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }
}
