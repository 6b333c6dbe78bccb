/*
 * A window that runs any of four one-off data fixes, chosen by check boxes, through the
 * ArticleFixes engine. The constructor lays out the boxes, the button and the detail label, and
 * routes the engine's detail text into that label. The single button starts a run through
 * RunState. While a run is on, the same button asks the engine to stop. Closing goes through
 * RunState's check before the base close runs.
 */
#include "maintenance/FrmArticulos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace maintenance {

namespace {
const QString kEjecutar = QStringLiteral("Ejecutar");
}

FrmArticulos::FrmArticulos(runtime::Session& session, QWidget* parent)
    : QWidget(parent, fixedWindowFlags()), engine_(session)
{
    setObjectName(QStringLiteral("FrmArticulos"));
    setWindowTitle(QStringLiteral("Actualizaciones"));
    const char* const captions[] = {
        "Actualiza el Costo en movimientos de stock, solo si el costo fue 0 en el momento de carga.",
        "Completa el Campo PORCRECARGO de la Tabla V_MV_CPTE",
        "Corrige Campo CantidadUd en V_MV_STOCK (23/12/2003)",
        "Intercambia Campos Fecha/FechaSubDiario Tabla MV_ASIENTOS (03/03/2003)"};
    // Box k sits 360 units below box k-1, so box 0 is at 120 and box 3 is at 1200.
    for (int k = 0; k < 4; ++k) {
        ChkOpcion[k] =
            make<QCheckBox>(this, QStringLiteral("ChkOpcion_%1").arg(k), 120, 120 + 360 * k, 7575, 375);
        ChkOpcion[k]->setText(QString::fromLatin1(captions[k]));
    }
    CmdEjecutar = make<QPushButton>(this, QStringLiteral("CmdEjecutar"), 6120, 1800, 1695, 375);
    CmdEjecutar->setText(kEjecutar);
    CmdEjecutar->setDefault(true);
    LblDetalle = make<QLabel>(this, QStringLiteral("LblDetalle"), 120, 2280, 7695, 255);
    LblDetalle->setText(QStringLiteral("..."));
    fitWindow(this, 7935, 2595);
    engine_.detail = [this](const QString& text) { LblDetalle->setText(text); };
    connect(CmdEjecutar, &QPushButton::clicked, this, [this] { CmdEjecutar_Click(); });
}

void FrmArticulos::CmdEjecutar_Click()
{
    // A caption other than kEjecutar, or a run still in progress, makes this click a stop request.
    // The caption goes back to kEjecutar at once, without waiting for the run to end.
    if (CmdEjecutar->text().compare(kEjecutar, Qt::CaseInsensitive) != 0 || run_.running()) {
        // A click that reaches the window during a run asks it to stop.
        engine_.requestStop();
        CmdEjecutar->setText(kEjecutar);
        return;
    }
    // The button stays usable: during a run it is the stop request.
    run_.run({}, [this] {
        CmdEjecutar->setText(QStringLiteral("CANCELAR"));
        // The engine gets a predicate, not a snapshot, so it reads each box when it asks. A
        // partially checked box counts as chosen.
        engine_.run([this](int k) { return ChkOpcion[k]->checkState() != Qt::Unchecked; });
        CmdEjecutar->setText(kEjecutar);
    });
}

void FrmArticulos::closeEvent(QCloseEvent* event)
{
    if (run_.allowsClose(event))
        QWidget::closeEvent(event);
}

} // namespace maintenance
