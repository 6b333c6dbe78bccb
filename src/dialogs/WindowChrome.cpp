/*
 * Sets up a main window's chrome: a seven-panel status bar, the family icon, startup status text,
 * toolbar styles and a drawn progress bar. Panels are plain labels tagged with their index on a
 * property, so panelsOf finds them in any order. ensurePanels creates the missing ones, and
 * statusPanel maps a key to its index through kStatusPanelKeys. InicializaBarraEstado fills the
 * panels once, adding a till row through the context's SQL callbacks when none is described, and
 * sizeStatusPanels splits the bar's width by fixed shares. DibujaBarraProgreso paints a percentage
 * into an image that becomes a label's pixmap.
 */
#include "dialogs/WindowChrome.h"
#include "dialogs/Twips.h"

#include "platform/Seams.h"
#include "platform/Text.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QWidget>

#include <cmath>

namespace dialogs {

// Index order follows the panels: 0 version, 1 server, 2 database, 3 user, 4 till, 5 date, 6
// message. Slot 5 has no key; its label is named FECHA, and statusPanel finds it only with an
// empty key.
const std::array<QString, 7> kStatusPanelKeys = {QStringLiteral("VERSION"),     QStringLiteral("SERVER"),
                                                 QStringLiteral("BASEDEDATOS"), QStringLiteral("USUARIO"),
                                                 QStringLiteral("CAJA"),        QString(),
                                                 QStringLiteral("MENSAJE")};

namespace {

// Holds each panel's index, 0 to 6.
const char* const kPanelProperty = "statusPanelIndex";
// Shares of the bar's width, summing to 1.0; the message gets 30%.
constexpr std::array<double, 7> kPanelShares = {0.05, 0.15, 0.15, 0.15, 0.10, 0.10, 0.30};

QString quoted(const QString& text)
{
    // Doubles each single quote for an SQL string literal, so a'b becomes a''b.
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

QList<QLabel*> panelsOf(QStatusBar* bar)
{
    // Seven slots, null until a label with that index is found. Labels with no index, or one
    // outside 0..6, are ignored; with duplicates, the later one found wins.
    QList<QLabel*> panels(7, nullptr);
    for (QLabel* l : bar->findChildren<QLabel*>()) {
        bool ok = false;
        const int i = l->property(kPanelProperty).toInt(&ok);
        if (ok && i >= 0 && i < 7)
            panels[i] = l;
    }
    return panels;
}

QList<QLabel*> ensurePanels(QStatusBar* bar)
{
    QList<QLabel*> panels = panelsOf(bar);
    for (int i = 0; i < 7; ++i) {
        if (panels[i])
            continue;
        // Missing panels are appended after the bar's existing widgets, so a recreated panel lands
        // at the end.
        auto* label = new QLabel(bar);
        label->setObjectName(kStatusPanelKeys[size_t(i)].isEmpty() ? QStringLiteral("FECHA")
                                                                   : kStatusPanelKeys[size_t(i)]);
        label->setProperty(kPanelProperty, i);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        panels[i] = label;
    }
    return panels;
}

QString tillDescription(StatusBarContext& c, const QString& table)
{
    // Empty when there is no lookup callback or no till.
    if (!c.datosTabla || !c.caja)
        return {};
    // Looks up Descripcion for the row whose IdCajas equals the till, and trims it.
    return c.datosTabla(table, QStringLiteral("IdCajas"), *c.caja, QStringLiteral("Descripcion")).trimmed();
}

} // namespace

std::array<int, 7> statusPanelWidths(int barWidthTwips)
{
    std::array<int, 7> w{};
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = int(std::lround(barWidthTwips * kPanelShares[i]));
    return w;
}

QString versionPanelText(const QVersionNumber& v)
{
    // Uses major, minor and micro only, so 2.5.13 gives V.2.5.13.
    return QStringLiteral("V.%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

QString tillInsertStatement(const QString& caja)
{
    // The row's id is the trimmed till passed through padCode with width 4; the description is
    // CAJA followed by the till as given.
    const QString code = platform::text::padCode(caja.trimmed(), 4);
    return QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('") + quoted(code) +
           QStringLiteral("','CAJA ") + quoted(caja) + QStringLiteral("')");
}

QLabel* statusPanel(QStatusBar* bar, const QString& key)
{
    const QList<QLabel*> panels = panelsOf(bar);
    // Case-insensitive; returns null for an unknown key or for a panel not yet created.
    for (size_t i = 0; i < kStatusPanelKeys.size(); ++i)
        if (kStatusPanelKeys[i].compare(key, Qt::CaseInsensitive) == 0)
            return panels[int(i)];
    return nullptr;
}

void InicializaBarraEstado(QStatusBar* bar, const QString& message, StatusBarContext& c)
{
    if (!bar)
        return;
    // Missing panels are created first, so every index used below is non-null.
    const QList<QLabel*> panels = ensurePanels(bar);
    // The message is set on every call.
    panels[6]->setText(message);
    // A server panel that already has text marks a bar filled earlier; later calls refresh only
    // the message and the widths.
    if (!panels[1]->text().isEmpty()) {
        sizeStatusPanels(bar);
        return;
    }

    panels[1]->setText(QStringLiteral("Srv: ") + c.servidor);
    // The display name is used when present, otherwise the login.
    panels[3]->setText(QStringLiteral("Uid: ") + (c.nombreUsuario.isEmpty() ? c.usuario : c.nombreUsuario));
    panels[2]->setText(QStringLiteral("Db: ") + c.baseDeDatos);

    QString localCaja;
    // Without a till string from the caller, a local one serves the lookups and is detached again
    // below, so the context never keeps a pointer to it.
    if (!c.caja)
        c.caja = &localCaja;
    // An empty till becomes 1, written back into the caller's string when one was given.
    if (c.caja->isEmpty())
        *c.caja = QStringLiteral("1");
    // If the admin table has no description for this till and an SQL callback exists, a row is
    // inserted before the description is read from V_TA_Cajas.
    if (tillDescription(c, QStringLiteral("@Admin_V_TA_Cajas")).isEmpty() && c.ejecutaConsultaSQL)
        c.ejecutaConsultaSQL(tillInsertStatement(*c.caja));
    panels[4]->setText(*c.caja + QLatin1Char(' ') + tillDescription(c, QStringLiteral("V_TA_Cajas")));
    if (c.caja == &localCaja)
        c.caja = nullptr;

    // Day first whatever the machine's locale: the program's texts are Spanish.
    panels[5]->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    panels[0]->setText(versionPanelText(c.version));
    // Tooltips repeat the server, user, database and till texts.
    for (int i : {1, 3, 2, 4})
        panels[i]->setToolTip(panels[i]->text());
    sizeStatusPanels(bar);
}

void sizeStatusPanels(QStatusBar* bar)
{
    if (!bar)
        return;
    const QList<QLabel*> panels = panelsOf(bar);
    // Does nothing until all seven panels exist.
    if (panels.contains(nullptr))
        return;
    // The pixel width goes through twips and back: an 800-pixel bar gives the message 3600 twips,
    // which is 240 pixels.
    const std::array<int, 7> widths = statusPanelWidths(bar->width() * kTwipsPerPixel);
    for (int i = 0; i < 7; ++i) {
        QLabel* panel = panels[i];
        const QFontMetrics fm = panel->fontMetrics();
        // The frame on both sides and the indent a framed label keeps before its text.
        const int need = panel->text().isEmpty()
                             ? 0
                             : fm.horizontalAdvance(panel->text()) + 2 * panel->frameWidth() +
                                   fm.horizontalAdvance(QLatin1Char('x')) + 2;
        // Negative shares are clamped to 0.
        const int share = std::max(0, widths[size_t(i)] / kTwipsPerPixel);
        // Each panel gets its share or its text's need, whichever is larger, fixed as both its
        // minimum and its maximum.
        panel->setFixedWidth(std::max(share, need));
        if (i == 6) {
            // The message gives up room down to its text when the bar is short.
            panel->setMinimumWidth(need);
            // With the minimum lowered, the message can range from its need up to the width fixed
            // above, and Expanding asks the layout to grow it toward that maximum.
            panel->setSizePolicy(QSizePolicy::Expanding, panel->sizePolicy().verticalPolicy());
        }
    }
}

namespace {

QIcon drawnFamilyIcon()
{
    QIcon icon;
    // One pixmap per size, so each size is drawn at its own resolution rather than scaled.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The corner radius is an eighth of the size, 4 pixels at 32.
        const qreal r = size / 8.0;
        p.setPen(Qt::NoPen);
        // The main window's blue, &H00C00000&.
        p.setBrush(QColor(0x00, 0x00, 0xC0));
        p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
        // A database drum in white.
        const QRectF drum(size * 0.22, size * 0.18, size * 0.56, size * 0.64);
        const qreal lid = drum.height() * 0.28;
        p.setBrush(Qt::white);
        // The body starts half a lid down and ends half a lid above the drum's bottom, so the two
        // ellipses cap it.
        p.drawRect(QRectF(drum.left(), drum.top() + lid / 2, drum.width(), drum.height() - lid));
        p.drawEllipse(QRectF(drum.left(), drum.bottom() - lid, drum.width(), lid));
        // The top ellipse is outlined in blue so its rim shows against the white body; the pen is
        // at least 1 pixel wide, and 2 at size 48.
        p.setPen(QPen(QColor(0x00, 0x00, 0xC0), std::max(1.0, size / 24.0)));
        p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), lid));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon familyIcon()
{
    // Drawn once for every window that shows it; never freed, as pixmaps must not outlive the application.
    static const QIcon* const icon = new QIcon(drawnFamilyIcon());
    return *icon;
}

void MostrarEstadoInicio(const QString& text, bool runPump, platform::EventPump* pump)
{
    QString t = text.trimmed();
    // Blank text is shown as "...".
    if (t.isEmpty())
        t = QStringLiteral("...");
    // Windows are matched by lower-cased object name, so frmSplash and FRMSPLASH both match.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QString name = w->objectName().toLower();
        if (name == QLatin1String("frmsplash")) {
            w->setWindowTitle(QStringLiteral("KEST GESTION - ") + t);
            // The version label shows the status text and is made visible and repainted at once.
            if (auto* version = w->findChild<QLabel*>(QStringLiteral("lblVersion"))) {
                version->setText(t);
                version->setVisible(true);
                version->repaint();
            }
            w->repaint();
        } else if (name == QLatin1String("frmmdi")) {
            if (auto* label = w->findChild<QLabel*>(QStringLiteral("LblDescBotonera"))) {
                label->setText(t);
                label->repaint();
            }
        }
    }
    // Events are processed only when runPump is set and a pump is given, so callers can post
    // several texts before one pass.
    if (runPump && pump)
        pump->processEvents();
}

void AsignarIconoYBarras(QWidget* window, const QIcon& familyIcon, const QVariant& flatToolbars,
                         platform::EventPump* pump)
{
    if (!window)
        return;
    // A null family icon leaves the window's icon as it is.
    if (!familyIcon.isNull())
        window->setWindowIcon(familyIcon);
    // WA_SetWindowIcon is unset only while no icon has been set on this window; in that case
    // brisco.ico in the current directory is tried.
    if (!window->testAttribute(Qt::WA_SetWindowIcon)) {
        const QString file = QDir::current().filePath(QStringLiteral("brisco.ico"));
        if (QFileInfo::exists(file)) {
            const QIcon icon(file);
            if (!icon.isNull())
                window->setWindowIcon(icon);
        }
    }
    // The class name without its namespace, so dialogs::FrmMdi and FrmMdi compare alike.
    const QString type =
        QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    // The MDI window gets its icon but no toolbar styling and no event pass.
    if (type.toUpper() == QLatin1String("FRMMDI"))
        return;
    for (const char* name : {"UtilZel1", "TBarRep1", "Util0011"}) {
        QWidget* bar = window->findChild<QWidget*>(QLatin1String(name));
        // Only bars whose class declares StyleBar are set, because setProperty on any other would
        // add a dynamic property instead.
        if (bar && bar->metaObject()->indexOfProperty("StyleBar") >= 0)
            bar->setProperty("StyleBar", flatToolbars);
    }
    if (pump)
        pump->processEvents();
}

QString progressBarText(const QString& caption, double value)
{
    // Rounds half away from zero, and a value rounding to 0 shows no number: 0.4 gives the
    // caption, a space and %, while 42.6 gives 43%.
    const double r = std::round(value);
    const QString number = r == 0 ? QString() : QString::number(qint64(r));
    return caption + QLatin1Char(' ') + number + QLatin1Char('%');
}

void DibujaBarraProgreso(QLabel* box, double value, OleColor colour, const QString& caption)
{
    if (!box)
        return;
    // At least 1x1, so the image is never null.
    const QSize size = box->size().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(box->palette().color(QPalette::Base));
    QPainter p(&image);
    p.setFont(box->font());
    p.setPen(box->palette().color(QPalette::Text));
    const QString text = progressBarText(caption, value);
    const QFontMetrics fm(box->font());
    // Centred on a scale of 100 units across the box.
    const int x = int(size.width() / 2.0 - fm.horizontalAdvance(text) / 2.0);
    // The baseline is placed so that the text's height is centred vertically.
    const int y = (size.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(x, y, text);
    // value is a percentage of the box width: 25 on a 200-pixel box gives 50 pixels. Negative
    // values give no bar, and anything over 100 is clipped to the width.
    const int barWidth = int(std::lround(std::max(0.0, value) * size.width() / 100.0));
    if (barWidth > 0) {
        // Not-XOR: the bar's colour over the background, the text inverted where the bar covers it.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.fillRect(QRect(0, 0, std::min(barWidth, size.width()), size.height()), toQColor(colour));
    }
    p.end();
    // The finished image replaces the label's pixmap and is drawn at once.
    box->setPixmap(QPixmap::fromImage(image));
    box->repaint();
}

} // namespace dialogs
