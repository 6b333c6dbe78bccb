/*
 * Builds a small modal input dialog and the class that configures and runs it. FrmInputBox lays
 * out, at twip positions, a white header with a picture and a bold prompt, a text field and Accept
 * and Cancel buttons. It also draws six pictures into hidden labels, from which pictureSource
 * picks one by number. clsInputBox keeps the title, prompt, default answer, password character and
 * icon. Each Abrir builds a fresh window, shows it through show_, and returns the typed text only
 * when pAcepto was set. Both buttons set pAcepto and hide the window, which ends a modal exec.
 */
#include "lookup/clsInputBox.h"

#include "dialogs/StyleService.h"
#include "dialogs/Styling.h"
#include "lookup/LookupWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace lookup {

namespace {

template <typename W> W* make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    // Converts the twip geometry to pixels, e.g. 480 twips become 32 px.
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

enum class Art { Book, Users, Emblem, Padlock, Penknife, Settings };

// The six small pictures, drawn by the program.
QPixmap draw(Art art, int size)
{
    // Each picture is drawn in a 32 by 32 design space on a transparent background, then scaled to
    // the requested size.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    switch (art) {
    case Art::Book:
        p.setBrush(QColor(0x2E, 0x5E, 0xAA));
        p.drawRoundedRect(QRectF(6, 4, 20, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 7, 14, 18));
        p.drawLine(QPointF(11, 11), QPointF(21, 11));
        p.drawLine(QPointF(11, 15), QPointF(21, 15));
        break;
    case Art::Users:
        p.setBrush(QColor(0x4A, 0x90, 0xD9));
        p.drawEllipse(QRectF(5, 5, 10, 10));
        // Pie angles are in sixteenths of a degree, so 0 to 180*16 is the upper half disc.
        p.drawPie(QRectF(2, 16, 16, 16), 0, 180 * 16);
        p.setBrush(QColor(0x7C, 0xB3, 0x42));
        p.drawEllipse(QRectF(17, 7, 9, 9));
        p.drawPie(QRectF(14, 17, 15, 14), 0, 180 * 16);
        break;
    case Art::Emblem:
        p.setBrush(QColor(0x80, 0x00, 0x00));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 2));
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("B"));
        break;
    case Art::Padlock:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3));
        p.drawArc(QRectF(9, 4, 14, 16), 0, 180 * 16);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
        p.setBrush(QColor(0xE0, 0xB0, 0x20));
        p.drawRoundedRect(QRectF(6, 13, 20, 15), 2, 2);
        break;
    case Art::Penknife: {
        p.setBrush(QColor(0xC0, 0x20, 0x20));
        p.drawRoundedRect(QRectF(4, 16, 22, 8), 3, 3);
        QPainterPath blade;
        blade.moveTo(8, 16);
        blade.lineTo(28, 6);
        blade.lineTo(22, 16);
        blade.closeSubpath();
        p.setBrush(QColor(0xC8, 0xC8, 0xC8));
        p.drawPath(blade);
        break;
    }
    case Art::Settings:
        p.setBrush(QColor(0x70, 0x70, 0x70));
        // Eight teeth, one every 45 degrees, are drawn rotated about the centre (16,16) before the
        // body covers their inner ends.
        for (int k = 0; k < 8; ++k) {
            p.save();
            p.translate(16, 16);
            p.rotate(k * 45);
            p.drawRect(QRectF(-2.5, -14, 5, 6));
            p.restore();
        }
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        break;
    }
    return pm;
}

QLabel* source(QWidget* parent, const char* name, Art art, int left, int top, int size, bool stretch = false)
{
    // These labels only hold pictures for pictureSource and stay hidden; stretch scales the pixmap
    // to the label.
    QLabel* l = make<QLabel>(parent, name, left, top, size, size);
    l->setPixmap(draw(art, px(size)));
    l->setScaledContents(stretch);
    l->hide();
    return l;
}

} // namespace

FrmInputBox::FrmInputBox(dialogs::StyleService* style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("FrmInputBox"));
    // The drawn height less a title bar cut the buttons (they end at 1935): the client area holds them
    // with the gap the box keeps at its sides.
    setFixedSize(px(6645), px(1680 + 255 + 120));
    // Filling the frame's background is what makes the palette's white show behind the header.
    FrmEncabezado = make<QFrame>(this, "FrmEncabezado", 0, 0, 6615, 975);
    FrmEncabezado->setFrameShape(QFrame::NoFrame);
    FrmEncabezado->setAutoFillBackground(true);
    QPalette hp = FrmEncabezado->palette();
    hp.setColor(QPalette::Window, Qt::white);
    FrmEncabezado->setPalette(hp);
    ImgPrincipal = make<QLabel>(FrmEncabezado, "ImgPrincipal", 360, 240, 480, 480);
    lblDescripcion = make<QLabel>(FrmEncabezado, "lblDescripcion", 1080, 120, 5415, 855);
    lblDescripcion->setAlignment(Qt::AlignCenter);
    lblDescripcion->setWordWrap(true);
    QPalette lp = lblDescripcion->palette();
    lp.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    lblDescripcion->setPalette(lp);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    lblDescripcion->setFont(bold);
    // A placeholder prompt; Abrir replaces it with the caller's text.
    lblDescripcion->setText(QStringLiteral("Ingrese el titulo para las contraseñas"));
    txtfields = make<QLineEdit>(this, "txtfields", 1080, 1080, 5415, 285);
    CmdAceptar = make<QPushButton>(this, "CmdAceptar", 1560, 1680, 1815, 255);
    CmdAceptar->setText(QStringLiteral("&Aceptar"));
    // Accept is the default button, so Enter accepts; Cancel is kept from becoming the default
    // when focused.
    CmdAceptar->setDefault(true);
    CmdCancelar = make<QPushButton>(this, "CmdCancelar", 3840, 1680, 1815, 255);
    CmdCancelar->setText(QStringLiteral("&Cancelar"));
    CmdCancelar->setAutoDefault(false);
    dialogs::setCancelButton(CmdCancelar);
    // Five pictures share one spot, while the settings picture is larger and placed apart; only
    // Imgusuarios stretches its pixmap.
    imgLibro = source(this, "imgLibro", Art::Book, 120, 1320, 480);
    Imgusuarios = source(this, "Imgusuarios", Art::Users, 120, 1320, 360, true);
    ImBQS = source(this, "ImBQS", Art::Emblem, 120, 1320, 480);
    ImgCandado = source(this, "ImgCandado", Art::Padlock, 120, 1320, 480);
    ImgCortaplumas = source(this, "ImgCortaplumas", Art::Penknife, 120, 1320, 480);
    ImgConfiguracion = source(this, "ImgConfiguracion", Art::Settings, 0, 1200, 720);
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    // Runs after every child exists, so centring and styling apply to the finished window.
    Form_Load(style);
}

void FrmInputBox::Form_Load(dialogs::StyleService* style)
{
    // Centres the window from the screen's width and height.
    if (QScreen* s = screen()) {
        const QRect area = s->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    // The style service is optional; without one the window keeps its default look.
    if (style) {
        bool flat = true;
        style->AplicarEstilo(this, flat, -1);
    }
}

void FrmInputBox::CmdAceptar_Click()
{
    // pAcepto is what Abrir checks; hiding the window ends the modal exec.
    pAcepto = true;
    hide();
}

void FrmInputBox::CmdCancelar_Click()
{
    pAcepto = false;
    hide();
}

QLabel* FrmInputBox::pictureSource(int icono) const
{
    // Any other number, including 0, falls back to the same emblem as 4.
    switch (icono) {
    case 1:
        return ImgCortaplumas;
    case 2:
        return ImgConfiguracion;
    case 3:
        return ImgCandado;
    case 4:
        return ImBQS;
    case 5:
        return Imgusuarios;
    case 6:
        return imgLibro;
    default:
        return ImBQS;
    }
}

// show_ defaults to a modal exec of the window.
clsInputBox::clsInputBox(dialogs::StyleService* style)
    : style_(style), show_([](QDialog& window) { window.exec(); })
{
}

bool clsInputBox::setIcono(qint32 QueIcono)
{
    // Only the 16-bit range is accepted. For 40000, false is returned and the icon is left
    // unchanged.
    if (QueIcono < -32768 || QueIcono > 32767)
        return false;
    icono_ = qint16(QueIcono);
    return true;
}

QString clsInputBox::Abrir()
{
    // A new window is built for each call and destroyed on return, so nothing carries over except
    // this class's own fields.
    FrmInputBox window(style_);
    window.setWindowTitle(titulo_);
    window.lblDescripcion->setText(textoDetalle_);
    // An empty password character shows the text. Otherwise the text is masked, and the first
    // character is passed to the style sheet by its code point, e.g. "*" as 42.
    if (passwordChar_.isEmpty()) {
        window.txtfields->setEchoMode(QLineEdit::Normal);
    } else {
        window.txtfields->setEchoMode(QLineEdit::Password);
        window.txtfields->setStyleSheet(
            QStringLiteral("lineedit-password-character: %1").arg(passwordChar_.at(0).unicode()));
    }
    window.txtfields->setText(respuestaDefault_);
    // The chosen picture's object name is kept in the "source" property, and its pixmap is scaled
    // to fit the 32 px ImgPrincipal keeping its aspect ratio.
    const QLabel* picture = window.pictureSource(icono_);
    window.ImgPrincipal->setProperty("source", picture->objectName());
    window.ImgPrincipal->setPixmap(
        picture->pixmap().scaled(window.ImgPrincipal->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    show_(window);
    // Cancel yields an empty string, the same result as accepting an empty field.
    return window.pAcepto ? window.txtfields->text() : QString();
}

} // namespace lookup
