#include "platform/QtOperator.h"

#include "platform/WaitWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

namespace platform {

namespace {

QMessageBox::StandardButton buttonOf(int answer)
{
    switch (answer) {
    case OK:
        return QMessageBox::Ok;
    case Cancel:
        return QMessageBox::Cancel;
    case Abort:
        return QMessageBox::Abort;
    case Retry:
        return QMessageBox::Retry;
    case Ignore:
        return QMessageBox::Ignore;
    case Yes:
        return QMessageBox::Yes;
    case No:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon iconOf(int styleValue)
{
    switch (style::icon(styleValue)) {
    case style::Critical:
        return QMessageBox::Critical;
    case style::Question:
        return QMessageBox::Question;
    case style::Exclamation:
        return QMessageBox::Warning;
    case style::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The family's words on the standard buttons.
QString captionOf(int answer)
{
    switch (answer) {
    case OK:
        return QStringLiteral("&Aceptar");
    case Cancel:
        return QStringLiteral("&Cancelar");
    case Abort:
        return QStringLiteral("A&bortar");
    case Retry:
        return QStringLiteral("&Reintentar");
    case Ignore:
        return QStringLiteral("&Ignorar");
    case Yes:
        return QStringLiteral("&Si");
    case No:
        return QStringLiteral("&No");
    default:
        return {};
    }
}

// A box no wider than its text would cut its title in the window manager's title bar.
void widenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle(), box.font()), 0), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

QWidget* dialogOwner(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

void keepAboveOwner(QWidget* dialog, const QWidget* owner)
{
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

int titleBarWidth(const QString& title, const QFont& font)
{
    QFont bold(font);
    bold.setBold(true);
    // The icon, three buttons and the padding around them.
    return QFontMetrics(bold).horizontalAdvance(title) + 112;
}

namespace {

// Runs a box with the given answers; Escape gives Cancel (or No, or the last button) as on Windows.
int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const QList<int>& answers, int defaultAnswer, int timeoutSeconds = 0)
{
    QWidget* owner = dialogOwner(parent);
    QMessageBox box(icon, title, text, QMessageBox::NoButton, owner);
    keepAboveOwner(&box, owner);
    widenForTitle(box);
    for (int a : answers)
        box.addButton(buttonOf(a))->setText(captionOf(a));
    box.setDefaultButton(buttonOf(defaultAnswer));
    if (answers.contains(Cancel))
        box.setEscapeButton(buttonOf(Cancel));
    else if (answers.size() == 1)
        box.setEscapeButton(buttonOf(answers.first()));
    if (timeoutSeconds > 0)
        QTimer::singleShot(timeoutSeconds * 1000, &box, [&box] { box.done(QMessageBox::Ok); });
    const int result = box.exec();
    for (int a : answers)
        if (result == buttonOf(a))
            return a;
    return answers.contains(Cancel) ? int(Cancel) : answers.first();
}

} // namespace

QtOperator::QtOperator(QWidget* parent) : parent_(parent) {}

QtOperator::~QtOperator()
{
    delete wait_;
}

void QtOperator::setParent(QWidget* parent)
{
    parent_ = parent;
}

void QtOperator::setProgramTitle(const QString& title)
{
    programTitle_ = title;
}

QString QtOperator::titleOr(const QString& title) const
{
    if (!title.isEmpty())
        return title;
    return programTitle_.isEmpty() ? QApplication::applicationName() : programTitle_;
}

int QtOperator::message(const MessageRequest& r)
{
    return runBox(parent_, iconOf(r.style), titleOr(r.title), r.text, answersOf(r.style),
                  defaultAnswerOf(r.style));
}

InputAnswer QtOperator::input(const InputRequest& r)
{
    QWidget* owner = dialogOwner(parent_);
    QInputDialog dialog(owner);
    keepAboveOwner(&dialog, owner);
    dialog.setWindowTitle(titleOr(r.title));
    dialog.setLabelText(r.prompt);
    dialog.setTextEchoMode(r.secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(r.defaultText);
    dialog.setOkButtonText(captionOf(OK));
    dialog.setCancelButtonText(captionOf(Cancel));
    dialog.setMinimumWidth(titleBarWidth(dialog.windowTitle(), dialog.font()));
    if (dialog.exec() != QDialog::Accepted)
        return InputAnswer::cancel();
    return InputAnswer::value(dialog.textValue());
}

void QtOperator::notice(const NoticeRequest& r)
{
    runBox(parent_, iconOf(r.style), titleOr(r.title), r.text, {OK}, OK, r.timeoutSeconds);
}

int QtOperator::errorDialog(const ErrorRequest& r)
{
    const QString title = r.routine.isEmpty() ? r.source : r.source + QStringLiteral(" - ") + r.routine;
    const QString text =
        QStringLiteral("Error ") + QString::number(r.number) + QStringLiteral(": ") + r.description;
    return runBox(parent_, QMessageBox::Critical, titleOr(title), text, {Abort, Retry, Ignore}, Abort);
}

FileAnswer QtOperator::chooseFile(const FileRequest& r)
{
    const QString path =
        QFileDialog::getOpenFileName(dialogOwner(parent_), r.title, r.folder, toQtFileFilter(r.filter));
    return path.isEmpty() ? FileAnswer::cancel() : FileAnswer::chosen(path);
}

void QtOperator::showWait(const QString& title, bool cancellable)
{
    delete wait_;
    wait_ = new WaitWindow(title, cancellable, parent_);
    wait_->show();
    QCoreApplication::processEvents();
}

bool QtOperator::setWaitLines(const QString& line1, const QString& line2, const QString& line3)
{
    if (!wait_)
        return false;
    wait_->setLines(line1, line2, line3);
    QCoreApplication::processEvents();
    return wait_->cancelRequested();
}

void QtOperator::hideWait()
{
    delete wait_;
    wait_ = nullptr;
}

} // namespace platform
