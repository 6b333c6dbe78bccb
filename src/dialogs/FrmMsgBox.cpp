/*
 * Shows an operator notice: a title, a wrapped message, an icon chosen from the notice's style
 * value and one accept button, optionally hiding itself after a number of seconds. imageSlotFor
 * maps the style value to one of five stacked image labels, showImageFor reveals that one, and run
 * displays the window until it is closed or until its deadline. NoticeWindowOperator builds a
 * fresh FrmMsgBox for each notice over the front window, runs it and deletes it, and passes every
 * other operator request to the wrapped operator.
 */
#include "dialogs/FrmMsgBox.h"

#include "dialogs/StyleService.h"
#include "dialogs/Twips.h"
#include "platform/QtOperator.h"

#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace dialogs {

// Values 16, 64, 32 and 48 pick slots 0 to 3 in that order; any other value, 0 included, picks the
// empty slot 4. For example, 48 gives slot 3, the warning icon.
int imageSlotFor(int styleValue)
{
    switch (styleValue) {
    case 16:
        return 0;
    case 64:
        return 1;
    case 32:
        return 2;
    case 48:
        return 3;
    default:
        return 4;
    }
}

FrmMsgBox::FrmMsgBox(const QString& titulo, const QString& mensaje_, qint16 espera, StyleService* style,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Titulo(titulo), mensaje(mensaje_), Espera(espera)
{
    setObjectName(QStringLiteral("FrmMsgBox"));
    setWindowTitle(QStringLiteral("Aviso al operador"));
    setFixedSize(tw(6720), tw(2010));

    LblMensaje = new QLabel(QStringLiteral("Atencion!"), this);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblMensaje->setGeometry(tw(1440), tw(120), tw(4935), tw(1095));
    LblMensaje->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblMensaje->setWordWrap(true);

    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdAceptar->setGeometry(tw(2040), tw(1440), tw(3375), tw(495));
    CmdAceptar->setDefault(true);
    connect(CmdAceptar, &QPushButton::clicked, this, [this] {
        closedByOperator_ = true;
        accept();
    });

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setGeometry(tw(1320), tw(1320), tw(6480 - 1320), 1);

    const QStyle::StandardPixmap icons[4] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                             QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning};
    // All five slots share one place. The first four carry the icons in the order of icons; slot 4
    // has no picture and stays visible until showImageFor chooses.
    for (int i = 0; i < 5; ++i) {
        auto* slot = new QLabel(this);
        slot->setObjectName(QStringLiteral("Image1_%1").arg(i));
        slot->setGeometry(tw(120), tw(240), tw(1020), tw(900));
        slot->setScaledContents(true);
        if (i < 4)
            slot->setPixmap(this->style()->standardIcon(icons[i]).pixmap(64, 64));
        slot->setVisible(i == 4);
        Image1[size_t(i)] = slot;
    }

    // Load: centred on the screen, the fields shown, the theme applied.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    setWindowTitle(Titulo);
    LblMensaje->setText(mensaje);
    if (style) {
        bool flat = true;
        style->AplicarEstilo(this, flat, -1);
    }
}

void FrmMsgBox::showImageFor(int styleValue)
{
    for (QLabel* slot : Image1)
        slot->setVisible(false);
    // imageSlotFor returns only 0 to 4, so the index stays inside Image1.
    Image1[size_t(imageSlotFor(styleValue))]->setVisible(true);
}

void FrmMsgBox::ActualizarLeyenda()
{
    setWindowTitle(Titulo);
    LblMensaje->setText(mensaje);
    LblMensaje->repaint();
}

void FrmMsgBox::run()
{
    closedByOperator_ = false;
    timedOut_ = false;
    if (Espera <= 0) {
        exec();
        return;
    }
    // The caller continues only at the deadline, also when the operator closed the notice earlier.
    setModal(true);
    // show is used instead of exec. The local loop below runs until the timer fires, not until the
    // window closes, so closing early does not end the wait. With Espera 5 the deadline is 5000
    // ms; the largest qint16 gives 32767000 ms, which fits an int.
    show();
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::CoarseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(int(Espera) * 1000);
    wait.exec();
    // Still visible at the deadline means nobody closed it, so the notice counts as timed out and
    // is hidden.
    if (isVisible()) {
        timedOut_ = true;
        hide();
    }
}

void FrmMsgBox::keyPressEvent(QKeyEvent* event)
{
    // No button answers Esc.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmMsgBox::reject()
{
    // Only the close box gets here (Esc is eaten): it closes like the button.
    closedByOperator_ = true;
    accept();
}

void NoticeWindowOperator::notice(const platform::NoticeRequest& request)
{
    // Over the window in front, so it never opens behind a window that stays on top.
    QWidget* owner = platform::dialogOwner(nullptr);
    // The time-out is clamped into qint16: 40000 seconds becomes 32767, and any value at or below
    // 0 shows the notice without a deadline.
    auto* window = new FrmMsgBox(request.title, request.text,
                                 qint16(qBound(-32768, request.timeoutSeconds, 32767)), style_, owner);
    platform::keepAboveOwner(window, owner);
    // The guard becomes null if the window was destroyed while run waited, for example together
    // with its owner as parent, so it is not deleted twice.
    QPointer<FrmMsgBox> guard(window);
    window->showImageFor(request.style);
    window->run();
    // A fresh window for every notice.
    if (guard)
        delete window;
}

} // namespace dialogs
