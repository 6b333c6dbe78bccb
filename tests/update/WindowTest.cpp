#include "runtime/DbFixture.h"
#include "update/FrmUpdate.h"
#include "update/PasosDesde2024.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace update;

class WindowTest : public DbRuntimeTest {
protected:
    void setKey(const QString& value)
    {
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
};

TEST_F(WindowTest, LoadShowsTheKeyAndCambiarFechaStoresATypedDate)
{
    setKey(QStringLiteral("01/01/2020"));
    FrmUpdate form(session);
    EXPECT_EQ(form.TxtFecha->text(), QStringLiteral("01/01/2020"));
    EXPECT_TRUE(
        form.Text1->toPlainText().startsWith(QStringLiteral("Fecha de Ultima Actualizacion: 01/01/2020")));
    form.TxtFecha->setText(QStringLiteral(" 2/3/2021 "));
    form.CmdCambiarFecha->click();
    EXPECT_EQ(form.TxtFecha->text(), QStringLiteral("02/03/2021"));
    EXPECT_EQ(form.Text1->textCursor().position(), form.Text1->toPlainText().size());
}

TEST_F(WindowTest, ButtonsAreDisabledWhileTheRunGoesOn)
{
    bool disabledDuringRun = false;
    FrmUpdate* formPtr = nullptr;
    catalogues::Catalogue toy = stepsFrom2024();
    toy.steps = {catalogues::Step{{QStringLiteral("05/11/2025")},
                                  QStringLiteral("10/10/2026"),
                                  {catalogues::Custom{QStringLiteral("look"),
                                                      [&](catalogues::UpdateRun&) {
                                                          disabledDuringRun =
                                                              !formPtr->CmdIniciar->isEnabled() &&
                                                              !formPtr->CmdCambiarFecha->isEnabled() &&
                                                              !formPtr->CmdAborat->isEnabled();
                                                      }}},
                                  false}};
    setKey(QStringLiteral("05/11/2025"));
    session.gParametroAdicional = QStringLiteral("Automatica");
    FrmUpdate form(session);
    formPtr = &form;
    form.driver().driverSteps = &toy;
    EXPECT_EQ(form.runAutomatic(), 0);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_FALSE(form.CmdIniciar->isEnabled());
    EXPECT_TRUE(form.CmdAborat->isEnabled());
    EXPECT_TRUE(form.Text1->toPlainText().endsWith(QStringLiteral("ACTUALIZACION FINALIZADA..")));
    EXPECT_FALSE(form.isVisible());
}
