#include "dbaccess/DB_Dll.h"
#include "dbaccess/DB_DllShared.h"

#include "dbaccess/frmReconectar.h"
#include "platform/Services.h"

#include <QWidget>

namespace dbaccess {

bool DB_Dll::ReintentaConectar()
{
    gOpenFlag = false;
    ++linkGeneration_;
    QString text = gConnString;
    if (gCnn.State() != ado::adStateClosed)
        gCnn.Close();
    if (text.isEmpty())
        text = gCnn.ConnectionString();
    if (text.isEmpty())
        return false;
    if (!text.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
        text += QStringLiteral(";Connect Timeout=5");
    // Short login wait; the command time-out in force (start-up's long one) stays as it was.
    gCnn.setConnectionTimeout(5);
    link_->open(gCnn, text);
    gOpenFlag = gCnn.State() == ado::adStateOpen;
    return gOpenFlag;
}

bool DB_Dll::AsegurarConexion()
{
    for (;;) {
        // The state is looked at again after a reconnect, so a link that came back is not reopened.
        if (gCnn.State() != ado::adStateOpen) {
            ++linkGeneration_;
            const ado::Status st = link_->open(gCnn, gConnString);
            if (!st.ok()) {
                const int answer =
                    EvaluaErrorConexion(st.number(), reintentosAsegurar_, QStringLiteral("AsegurarConexion"));
                if (answer == 1)
                    continue;
                if (answer == 2) {
                    endProgram();
                    return false;
                }
                if (SinMensajes)
                    return false;
                if (libraryErrorDialog(st, QStringLiteral("AsegurarConexion")) == platform::Retry)
                    continue;
                return false;
            }
        }
        gOpenFlag = gCnn.State() == ado::adStateOpen;
        return gOpenFlag;
    }
}

int DB_Dll::EvaluaErrorConexion(int NumeroError, int& Reintentos, const QString& Rutina)
{
    if (NumeroError != ado::errnum::ObjectClosed && NumeroError != ado::errnum::InvalidConnection &&
        NumeroError != ado::errnum::Unspecified)
        return 0;
    if (Reintentos < 2) {
        ++Reintentos;
        if (ReintentaConectar()) {
            Reintentos = 0;
            return 1;
        }
    }
    if (SinMensajes || questionOnScreen_)
        return 0;
    questionOnScreen_ = true;
    const QString text = QStringLiteral("SE PERDIO LA CONEXION CON EL SERVIDOR. (") +
                         mainInstance().gServidor + QStringLiteral(") ") + kCrLf + kCrLf +
                         QStringLiteral("Queres que intentemos reconectar (Si) ") + kCrLf +
                         QStringLiteral("o cerrar la aplicacion (No)?");
    // Without an operator the run stops in order rather than waiting for a server that may not return.
    const int answer = services_.op.message(text, platform::style::YesNo | platform::style::Critical,
                                            QStringLiteral("Conexion a la base de datos"), platform::No);
    questionOnScreen_ = false;
    if (answer != platform::Yes)
        return 2;
    if (MuestraReconexion(10, Rutina)) {
        Reintentos = 0;
        return 1;
    }
    return 2;
}

bool DB_Dll::MuestraReconexion(int Intentos, const QString& Rutina)
{
    ReconnectModel model;
    reconnectModel_ = &model;
    std::unique_ptr<QWidget> window = windowFactory_ ? windowFactory_(model) : nullptr;
    if (window && styler_)
        styler_(window.get());

    bool result = false;
    int length = Intentos > 0 ? Intentos : 10;
    for (;;) {
        model.Cancelar = false;
        model.Reintentar = false;
        model.setMessage(QStringLiteral("Intentando reconectar con el servidor...") + kCrLf + Rutina);
        model.setProgress(0);
        model.setShown(true);
        services_.pump.processEvents();
        for (int i = 1; i <= length; ++i) {
            if (model.Cancelar || model.Reintentar)
                break;
            model.setProgress(qRound(i * 100.0 / length));
            model.setRetryEnabled(i == length);
            services_.pump.processEvents();
            if (ReintentaConectar()) {
                result = true;
                break;
            }
            services_.sleeper.sleep(500);
            services_.pump.processEvents();
        }
        if (model.Cancelar || gOpenFlag)
            break;
        model.setProgress(0);
        length = 10;
    }
    model.setShown(false);
    window.reset();
    reconnectModel_ = nullptr;
    return result;
}

bool DB_Dll::PreguntaConexionPerdida()
{
    const DB_Dll& main = mainInstance();
    const QString text = kCrLf + kCrLf + kCrLf +
                         QStringLiteral("Se perdio la conexion con la base de datos ") + main.gDBName +
                         kCrLf + QStringLiteral(" Servidor ") + main.gServidor + kCrLf + kCrLf +
                         QStringLiteral("Elija SI para reintentar conectarse") + kCrLf +
                         QStringLiteral("Elija NO para cerrar la aplicacion") + kCrLf + kCrLf + kCrLf;
    const int answer = services_.op.message(text, platform::style::YesNo | platform::style::Critical,
                                            QStringLiteral("AVISO AL OPERADOR"), platform::No);
    if (answer == platform::Yes)
        return true;
    endProgram();
    return false;
}

} // namespace dbaccess
