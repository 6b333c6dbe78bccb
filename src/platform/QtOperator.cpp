#include "platform/QtOperator.h"

#include "platform/WaitWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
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

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

// Runs a box with the given answers; Escape gives Cancel (or No, or the last button) as on Windows.
int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const QList<int>& answers, int defaultAnswer, int timeoutSeconds = 0)
{
    QMessageBox box(icon, titleOr(title), text, QMessageBox::NoButton, parent);
    for (int a : answers)
        box.addButton(buttonOf(a));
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

int QtOperator::message(const MessageRequest& r)
{
    return runBox(parent_, iconOf(r.style), r.title, r.text, answersOf(r.style), defaultAnswerOf(r.style));
}

InputAnswer QtOperator::input(const InputRequest& r)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, titleOr(r.title), r.prompt,
                              r.secret ? QLineEdit::Password : QLineEdit::Normal, r.defaultText, &ok);
    return ok ? InputAnswer::value(text) : InputAnswer::cancel();
}

void QtOperator::notice(const NoticeRequest& r)
{
    runBox(parent_, iconOf(r.style), r.title, r.text, {OK}, OK, r.timeoutSeconds);
}

int QtOperator::errorDialog(const ErrorRequest& r)
{
    const QString title = r.routine.isEmpty() ? r.source : r.source + QStringLiteral(" - ") + r.routine;
    const QString text =
        QStringLiteral("Error ") + QString::number(r.number) + QStringLiteral(": ") + r.description;
    return runBox(parent_, QMessageBox::Critical, title, text, {Abort, Retry, Ignore}, Abort);
}

FileAnswer QtOperator::chooseFile(const FileRequest& r)
{
    const QString path = QFileDialog::getOpenFileName(parent_, r.title, r.folder, toQtFileFilter(r.filter));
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
