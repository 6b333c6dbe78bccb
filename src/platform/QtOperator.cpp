#include "platform/QtOperator.h"

#include "platform/WaitWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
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

// Room the window manager's title bar and frame take around a box.
constexpr int kFrameAllowance = 40;

// A text taller than the screen (a list of sixty failed batches) would push the buttons off it: the text then
// scrolls inside the box, and the box with its buttons stays on the screen.
void scrollLongText(QMessageBox& box, const QScreen* screen)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label || !screen)
        return;
    const QRect room = screen->availableGeometry();
    // The box keeps its width rule: lines no wider than about half the screen, wrapped beyond that.
    const int width = std::min(room.width() / 2, label->fontMetrics().averageCharWidth() * 100);
    const QRect need =
        label->fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, label->text());
    const int chrome = kFrameAllowance + 4 * label->fontMetrics().lineSpacing() + 60;
    if (need.height() + chrome <= room.height())
        return;
    const int index = grid->indexOf(label);
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("qt_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    label->setWordWrap(true);
    label->setMinimumWidth(width);
    scroll->setWidget(label);
    const int bar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setMinimumWidth(width + bar + 2 * scroll->frameWidth());
    const int height = std::max(label->fontMetrics().lineSpacing() * 3, room.height() - chrome);
    scroll->setFixedHeight(height);
    grid->addWidget(scroll, row, column, rowSpan, columnSpan);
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
    scrollLongText(box, owner ? owner->screen() : QGuiApplication::primaryScreen());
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
    // The program's messages carry one title, the main window's: a box that names the program by its file
    // name
    // ("actualizador", the title of the family's boxes that set none) gets it too.
    const bool program =
        title.isEmpty() || title.trimmed().compare(QApplication::applicationName(), Qt::CaseInsensitive) == 0;
    if (!program)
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
