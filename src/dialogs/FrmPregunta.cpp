/*
 * Asks whether to add the company logo and acts on the answer through the supplied
 * LogoQuestionActions. Each button stores its answer in Boton and calls click. click starts the
 * configuration program for a yes, always records the check box under kDoNotAskKey, and closes
 * with accept. The keyboard cannot answer with Esc or Enter, and focus starts on No.
 */
#include "dialogs/FrmPregunta.h"
#include "dialogs/Twips.h"

#include "dialogs/StyleService.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace dialogs {

FrmPregunta::FrmPregunta(LogoQuestionActions actions, StyleService* style, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("FrmPregunta"));
    setWindowTitle(QStringLiteral("Logo Empresa"));
    // 432 x 234 pixels: the twip size divided by 15.
    setFixedSize(6480 / 15, 3510 / 15);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(120, 240, 1950, 1815));
    Image1->setScaledContents(true);
    Image1->setPixmap(this->style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(96, 96));

    Label1 = new QLabel(
        QStringLiteral("Aùn no ha configurado un logo para su empresa, ¿Desea agregarlo ahora?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips(2280, 240, 3855, 1815));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setPointSizeF(13.5);
    big.setBold(true);
    Label1->setFont(big);

    cmdSi = new QPushButton(QStringLiteral("SI"), this);
    cmdSi->setObjectName(QStringLiteral("cmdSi"));
    cmdSi->setGeometry(twips(2168, 2520, 975, 375));
    CmdNo = new QPushButton(QStringLiteral("No"), this);
    CmdNo->setObjectName(QStringLiteral("CmdNo"));
    CmdNo->setGeometry(twips(3338, 2520, 975, 375));
    // Neither button answers Enter.
    for (QPushButton* b : {cmdSi, CmdNo}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    ChkNoPreguntar = new QCheckBox(QStringLiteral("No volver a preguntar"), this);
    ChkNoPreguntar->setObjectName(QStringLiteral("ChkNoPreguntar"));
    ChkNoPreguntar->setGeometry(twips(3960, 3120, 2295, 315));
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPointSizeF(8.25);
    small.setBold(true);
    ChkNoPreguntar->setFont(small);
    ChkNoPreguntar->setChecked(false);

    // Boton is set before click, because click reads it to decide whether to launch.
    connect(cmdSi, &QPushButton::clicked, this, [this] {
        Boton = QStringLiteral("Si");
        click();
    });
    connect(CmdNo, &QPushButton::clicked, this, [this] {
        Boton = QStringLiteral("No");
        click();
    });

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    if (style) {
        bool flat = true;
        style->AplicarEstilo(this, flat, -1);
    }
}

void FrmPregunta::click()
{
    // The comparison ignores case. With configurationProgram "cfg" the launch is
    // menuExes("shell:cfg", "Logo"). When there is no launcher, the launch is skipped but the
    // answer is still stored.
    if (Boton.compare(QLatin1String("Si"), Qt::CaseInsensitive) == 0 && actions_.menuExes)
        actions_.menuExes(QStringLiteral("shell:") + actions_.configurationProgram, QStringLiteral("Logo"));
    // The check box is stored for either answer, as "SI" or "NO".
    if (actions_.grabaCfg)
        actions_.grabaCfg(QString::fromLatin1(kDoNotAskKey),
                          ChkNoPreguntar->isChecked() ? QStringLiteral("SI") : QStringLiteral("NO"));
    accept();
}

void FrmPregunta::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The question opens with its focus drawn, on the answer that changes nothing, so the keyboard can answer
    // it at once (the toolkit draws the focus only once a key has moved it).
    setAttribute(Qt::WA_KeyboardFocusChange);
    CmdNo->setFocus(Qt::TabFocusReason);
}

void FrmPregunta::keyPressEvent(QKeyEvent* event)
{
    // Esc is eaten here and reject is not overridden, so only the close box ends the dialog
    // without click, and then nothing is stored.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dialogs
