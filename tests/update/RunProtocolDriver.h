#pragma once

// The update run's driver over a table of toy steps, for the run protocol's tests.

#include "runtime/DbFixture.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

#include <memory>

// The key past the last step of a table of toy steps.
inline const QString kEnd = QStringLiteral("10/10/2026");

// The whole driver on the embedded engine: a table of toy steps in place of the real one.
class RunProtocolDriver : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (CODIGO nvarchar(20), RETSUSS_IdRetencion int)"));
        exec(QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', "
            "'05/11/2025')"));
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
    }
    int runDriver(const catalogues::Catalogue& steps)
    {
        driver = std::make_unique<update::UpdateDriver>(session);
        driver->driverSteps = &steps;
        return driver->VerificaCampos();
    }
    QString key() { return driver->fechaActual(); }
    std::unique_ptr<update::UpdateDriver> driver;
};
