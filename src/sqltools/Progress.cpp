#include "sqltools/Progress.h"

#include <QPainter>
#include <cmath>

namespace sqltools {

namespace {
const QColor kForeground(0, 0, 128);
const QColor kBackground(255, 255, 255);
} // namespace

ProgressFace progressFace(const QString& text, double value, double maximum, bool finished)
{
    ProgressFace face;
    face.fraction = maximum != 0 ? value / maximum : 0;
    int p = int(std::floor(100 * face.fraction + 0.5));
    if (p == 0 && !finished)
        p = 1;
    else if (p == 100 && !finished)
        p = 99;
    face.percent = p;
    face.caption = text + QLatin1Char(' ') + QString::number(p) + QLatin1Char('%');
    return face;
}

StatusBox::StatusBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picStatus"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &StatusBox::repaintNow);
}

void StatusBox::repaintNow()
{
    pending_.stop();
    if (!isVisible())
        return;
    repaint();
    ++immediate_;
    sinceRepaint_.start();
}

void StatusBox::display(const ProgressFace& face)
{
    face_ = face;
    if (!isVisible())
        return;
    // A repaint per call would cost more than the statements; a timer shows the latest face later.
    const qint64 since = sinceRepaint_.isValid() ? sinceRepaint_.elapsed() : kRepaintIntervalMs;
    if (since >= kRepaintIntervalMs)
        repaintNow();
    else if (!pending_.isActive())
        pending_.start(int(kRepaintIntervalMs - since));
}

void StatusBox::flush()
{
    if (pending_.isActive())
        repaintNow();
}

void StatusBox::clear()
{
    pending_.stop();
    face_ = ProgressFace{0, 0, QString()};
    update();
}

void StatusBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(face_.caption);
    const int h = fm.height();
    const int x = int(std::lrint(width() / 2.0 - w / 2.0));
    const int y = int(std::lrint(height() / 2.0 - h / 2.0));
    p.setPen(kForeground);
    p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop, face_.caption);
    if (face_.fraction > 0) {
        // Not-xor of the dark blue pen: white turns dark blue, the dark blue text turns white.
        const QRect bar(0, 0, int(width() * std::min(face_.fraction, 1.0)), height());
        p.fillRect(bar, kForeground);
        p.save();
        p.setClipRect(bar);
        p.setPen(kBackground);
        p.drawText(QRect(x, y, w, h), Qt::AlignLeft | Qt::AlignTop, face_.caption);
        p.restore();
    }
}

} // namespace sqltools

namespace Sorvalt {

namespace {
double gUltimoValor = 0;
} // namespace

sqltools::StatusBox* CajaDe(QWidget* Formulario)
{
    if (!Formulario)
        return nullptr;
    return Formulario->findChild<sqltools::StatusBox*>(QStringLiteral("picStatus"));
}

void MuestraAvance(int, const QString& Texto, std::optional<bool>, QWidget* Formulario)
{
    MuestraAvance(Texto, CajaDe(Formulario));
}

void MuestraAvance(const QString& Texto, sqltools::StatusBox* Caja)
{
    if (Caja)
        DibujaAvance(Caja, -1, 100, false, Texto);
}

void DibujaAvance(sqltools::StatusBox* Caja, double Valor, double Maximo, bool Terminado,
                  const QString& Texto)
{
    if (Valor != -1)
        gUltimoValor = Valor;
    const auto face = sqltools::progressFace(Texto, gUltimoValor, Maximo, Terminado);
    if (Caja)
        Caja->display(face);
}

double UltimoValor()
{
    return gUltimoValor;
}

} // namespace Sorvalt
