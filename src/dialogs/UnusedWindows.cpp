/*
 * Builds two dialogs laid out in twips, and a sales form whose operations are empty.
 * frmStatusPeticionRentas shows a network icon and a scrolling log that AgregaMensaje appends to.
 * It also has a large dot counter animated by a half-second timer, and a mode line that
 * isTestServiceUrl switches to the test text. FrmNotificacionRecepcioon is three centred labels
 * over a progress bar, with no behaviour of its own. FrmMvVentas stacks a toolbar, three bound
 * fields and three tables in a vertical layout.
 */
#include "dialogs/UnusedWindows.h"
#include "dialogs/Twips.h"

#include "dialogs/StyleService.h"
#include "platform/Seams.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// The geometry is used as given in pixels; callers convert from twips with twips().
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QFont boldFont(double points = 0)
{
    // Bold at the face's default size, unless points is positive.
    QFont f(QStringLiteral("MS Sans Serif"));
    if (points > 0)
        f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

void applyTheme(QWidget* window, StyleService* style)
{
    // Without a style service, the window keeps Qt's default look.
    if (!style)
        return;
    bool flat = true;
    style->AplicarEstilo(window, flat, -1);
}

} // namespace

bool isTestServiceUrl(const QString& url)
{
    // The match must be at a position greater than 0, so "homo" as the very first characters does
    // not count. Case is ignored and outer spaces are trimmed first, so " x-homo" gives index 2
    // and true.
    return url.trimmed().indexOf(QLatin1String("homo"), 0, Qt::CaseInsensitive) > 0;
}

frmStatusPeticionRentas::frmStatusPeticionRentas(const std::function<QString()>& wsfeUrl, StyleService* style,
                                                 platform::EventPump* pump, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      pump_(pump)
{
    setObjectName(QStringLiteral("frmStatusPeticionRentas"));
    setWindowTitle(QStringLiteral("Enviando Peticion"));
    // Fixed at 387x296 pixels, which is 5805x4440 twips.
    setFixedSize(5805 / 15, 4440 / 15);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Auto-fill makes the white palette paint the dialog background.
    setAutoFillBackground(true);

    Image1 = label(this, "Image1", QString(), twips(1612, 0, 2580, 1425));
    Image1->setPixmap(this->style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    Image1->setAlignment(Qt::AlignCenter);
    txtDisplay = new QPlainTextEdit(this);
    txtDisplay->setObjectName(QStringLiteral("txtDisplay"));
    txtDisplay->setGeometry(twips(0, 1560, 5775, 1335));
    txtDisplay->setFrameShape(QFrame::NoFrame);
    txtDisplay->setReadOnly(true);
    // The scroll bar always shows, so the text width does not change as lines arrive.
    txtDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblProgress = label(this, "lblProgress", QString(), twips(3840, 1440, 1800, 1830));
    // 96-point bold dots, cleared before the first tick.
    lblProgress->setFont(boldFont(96));
    QPalette black = lblProgress->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblProgress->setPalette(black);
    Label1 = label(this, "Label1", QStringLiteral("Enviando Peticion Por favor Espere..."),
                   twips(180, 3015, 4080, 360));
    Label1->setFont(boldFont());
    lblMensaje = label(this, "lblMensaje", QStringLiteral("..."), twips(60, 3240, 5700, 330));
    lblMensaje->setAlignment(Qt::AlignCenter);
    lblMensaje->setFont(boldFont(12));
    QPalette blue = lblMensaje->palette();
    blue.setColor(QPalette::WindowText, QColor(0x2C, 0x91, 0xB1));
    lblMensaje->setPalette(blue);
    cmdCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));
    cmdCerrar->setGeometry(twips(2175, 3720, 1455, 375));
    cmdCerrar->setVisible(false);
    // Hidden at the start; a click hides the dialog and schedules its deletion.
    connect(cmdCerrar, &QPushButton::clicked, this, [this] {
        hide();
        deleteLater();
    });
    LblModo = label(this, "LblModo", QStringLiteral("MODO PRODUCCION"), twips(15, 4200, 5775, 255));
    LblModo->setAlignment(Qt::AlignCenter);
    LblModo->setFont(boldFont());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // Centred on the primary screen's full geometry, not its available area.
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }

    // Load.
    if (wsfeUrl && isTestServiceUrl(wsfeUrl()))
        LblModo->setText(QStringLiteral("AMBIENTE DE PRUEBA"));
    // Empty until tick writes the first dots.
    lblProgress->clear();
    repaint();
    // The theme is applied after every child has been created.
    applyTheme(this, style);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmStatusPeticionRentas::tick);
    // Started at once, so the dots cycle from construction, every 500 ms.
    Timer1->start();
}

void frmStatusPeticionRentas::AgregaMensaje(const QString& mensaje)
{
    // Moving to the end first makes the text append even if the user clicked elsewhere in the log.
    txtDisplay->moveCursor(QTextCursor::End);
    txtDisplay->insertPlainText(mensaje + QLatin1Char('\n'));
    // Both repaints draw at once instead of waiting for the event loop.
    txtDisplay->repaint();
    repaint();
    // Scrolls to show the newest line.
    txtDisplay->verticalScrollBar()->setValue(txtDisplay->verticalScrollBar()->maximum());
}

void frmStatusPeticionRentas::tick()
{
    // With a positive wait, a nested event loop holds this tick for that many seconds and then
    // hides the dialog; with 0 this step is skipped.
    if (esperaSegundos_ > 0) {
        QEventLoop wait;
        QTimer::singleShot(int(esperaSegundos_) * 1000, &wait, &QEventLoop::quit);
        wait.exec();
        hide();
    }
    if (pump_)
        pump_->processEvents();
    // dots_ shows 0 to 3 dots: "", ".", "..", "..." and back to empty, a two-second cycle at 500
    // ms.
    if (dots_ == 4)
        dots_ = 0;
    lblProgress->setText(QString(dots_, QLatin1Char('.')));
    ++dots_;
}

FrmNotificacionRecepcioon::FrmNotificacionRecepcioon(StyleService* style, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmNotificacionRecepcioon"));
    setWindowTitle(QStringLiteral("Recepcionando..."));
    // Fixed at 419x122 pixels.
    setFixedSize(6285 / 15, 1830 / 15);
    LblTitulo = label(this, "LblTitulo", QStringLiteral("Recepcionando informacion de Puntos de Venta"),
                      twips(0, 0, 6255, 255));
    LblInfo = label(this, "LblInfo", QStringLiteral("..."), twips(0, 360, 6255, 495));
    LblProgreso = label(this, "LblProgreso", QStringLiteral("."), twips(0, 960, 6255, 255));
    // All three lines are centred; the caller fills their texts.
    for (QLabel* l : {LblTitulo, LblInfo, LblProgreso})
        l->setAlignment(Qt::AlignCenter);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setGeometry(twips(0, 1200, 6255, 615));
    applyTheme(this, style);
}

FrmMvVentas::FrmMvVentas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMvVentas"));
    setWindowTitle(QStringLiteral("Form1"));
    resize(5955 / 15, 3030 / 15);
    // A vertical layout sizes the children, so no twips geometry is used in this form.
    auto* layout = new QVBoxLayout(this);
    tbarimp = new QToolBar(this);
    tbarimp->setObjectName(QStringLiteral("tbarimp"));
    layout->addWidget(tbarimp);
    const char* fields[] = {"sucursal", "letra", "numero"};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtfields_%1").arg(i));
        // Each field stores its data column on a DataField property: index 0 sucursal, 1 letra, 2
        // numero.
        edit->setProperty("DataField", QLatin1String(fields[i]));
        layout->addWidget(edit);
        txtfields[size_t(i)] = edit;
    }
    // Pointers to the members let one loop create the three tables and add them in order.
    for (QTableWidget** grid : {&MSFlexGrid1, &MSFlexGrid2, &MSFlexGrid3}) {
        *grid = new QTableWidget(this);
        layout->addWidget(*grid);
    }
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    // A bare named QObject child, owned and deleted with the form.
    MSComm1 = new QObject(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
}

void FrmMvVentas::AgregoRegargo(const QVariant&) {}
void FrmMvVentas::AnulacionCompleta(const QVariant&, const QVariant&, const QVariant&, const QVariant&) {}
void FrmMvVentas::ObtieneBorrador() {}
void FrmMvVentas::MSComm1_OnComm() {}

} // namespace dialogs
