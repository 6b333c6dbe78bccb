#include "MaintenanceFixture.h"

#include "maintenance/Openers.h"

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
        QPointer<QWidget> w = open();
        ASSERT_TRUE(w) << title.toStdString();
        EXPECT_EQ(w->windowTitle(), title);
        w->show();
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << title.toStdString();
    }
}
