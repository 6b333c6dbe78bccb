#include "QuestionAnsweredNo.h"
#include "runtime/DbFixture.h"
#include "update/FrmUpdate.h"

#include <QLabel>
#include <QLineEdit>

using namespace update;

namespace {

struct BannerCase {
    int status;
    const char* banner;
};

// Every end a run has, and the banner the window shows after it.
const BannerCase kBanners[] = {
    {0, "PULSE INICIAR PARA COMENZAR"},
    {kExitRunStopped, "ACTUALIZACION DETENIDA"},
    {kExitRunDeclined, "ACTUALIZACION DETENIDA"},
    {kExitRunWithFailures, "ACTUALIZACION FINALIZADA CON ERRORES"},
    {kExitRunLocked, ""},
};

} // namespace

TEST(StopBanner, AStopByTheOperatorsNoReadsAsAStop)
{
    for (const BannerCase& c : kBanners)
        EXPECT_EQ(bannerAfterRun(c.status).toStdString(), c.banner) << c.status;
}

class StopBannerWindowTest : public DbRuntimeTest {};

// The operator's No to a step's question stops the run: the banner says so, as after a stop by an error,
// and a rerun that reaches its end clears it.
TEST_F(StopBannerWindowTest, TheBannerFollowsAStopByNoAndItsRerun)
{
    catalogues::Catalogue toy = oneStepAnsweredNo();
    exec(QStringLiteral("IF OBJECT_ID('MA_CUENTASADIC') IS NULL CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion "
                            "NVARCHAR(4))"));
    exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', "
                        "'05/11/2025')"));
    ts.op.setStrict(false);
    FrmUpdate form(session);
    form.driver().driverSteps = &toy;

    ts.op.expectMessage(QStringLiteral("Actualizacion de prueba"), platform::No);
    EXPECT_EQ(form.CmdIniciar_Click(), kExitRunDeclined);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("ACTUALIZACION DETENIDA"));

    ts.op.expectMessage(QStringLiteral("Actualizacion de prueba"), platform::Yes);
    EXPECT_EQ(form.CmdIniciar_Click(), 0);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("PULSE INICIAR PARA COMENZAR"));
}
