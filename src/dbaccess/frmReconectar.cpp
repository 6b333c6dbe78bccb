/*
 * Holds the reconnect window's state in ReconnectModel and mirrors it on frmReconectar. Each
 * setter stores its value and calls notify, which runs the changed callback. The window installs
 * refresh as that callback when it is built and removes it when it is destroyed, so the model's
 * owner decides what is shown without touching widgets. The two buttons only raise Cancelar or
 * Reintentar on the model, for the reconnect loop to read.
 */
#include "dbaccess/frmReconectar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace dbaccess {

void ReconnectModel::setMessage(const QString& text)
{
    message_ = text;
    notify();
}

void ReconnectModel::setProgress(int value)
{
    progress_ = value;
    notify();
}

void ReconnectModel::setRetryEnabled(bool enabled)
{
    retryEnabled_ = enabled;
    notify();
}

void ReconnectModel::setShown(bool shown)
{
    shown_ = shown;
    notify();
}

void ReconnectModel::notify()
{
    // With no window attached the callback is empty, and a change is only stored.
    if (changed)
        changed();
}

frmReconectar::frmReconectar(ReconnectModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Intentando reconectar con el servidor..."));
    // 4560 x 1905 twips at 15 twips a pixel; fixed border, no system menu.
    setFixedSize(304, 127);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblMensaje = new QLabel(QStringLiteral("Intentando reconectar con el servidor..."), this);
    lblMensaje->setAlignment(Qt::AlignCenter);
    lblMensaje->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    prgIntentos = new QProgressBar(this);
    prgIntentos->setRange(0, 100);
    CmdReintentar = new QPushButton(QStringLiteral("Reintentar"), this);
    CmdReintentar->setEnabled(false);
    cmdCancelar = new QPushButton(QStringLiteral("Cerrar Sistema"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdReintentar);
    buttons->addStretch();
    buttons->addWidget(cmdCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMensaje);
    layout->addWidget(prgIntentos);
    layout->addLayout(buttons);

    connect(CmdReintentar, &QPushButton::clicked, this, &frmReconectar::CmdReintentar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmReconectar::cmdCancelar_Click);
    // Replaces any callback set earlier, so the model drives one window at a time.
    model_.changed = [this] { refresh(); };
    Form_Load();
}

frmReconectar::~frmReconectar()
{
    // Detaches refresh so that a later setter does not call into a destroyed window.
    model_.changed = nullptr;
}

void frmReconectar::Form_Load()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the whole screen, not its available area: a 1920 x 1080 screen puts the 304 x
        // 127 window at 808, 476.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Clears a close request left from an earlier display; Reintentar is not reset here.
    model_.Cancelar = false;
    prgIntentos->setValue(0);
}

void frmReconectar::CmdReintentar_Click()
{
    model_.Reintentar = true;
}

void frmReconectar::cmdCancelar_Click()
{
    model_.Cancelar = true;
}

void frmReconectar::refresh()
{
    lblMensaje->setText(model_.message());
    prgIntentos->setValue(model_.progress());
    CmdReintentar->setEnabled(model_.retryEnabled());
    // Shows or hides only when the window's state differs from the model, so repeated changes do
    // not show the window again.
    if (model_.shown() && !isVisible())
        show();
    else if (!model_.shown() && isVisible())
        hide();
    update();
}

} // namespace dbaccess
