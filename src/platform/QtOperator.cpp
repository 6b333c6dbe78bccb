#include "platform/QtOperator.h"

#include "platform/WaitWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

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
        return QStringLiteral("&Sí");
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

// The box keeps its width rule: lines no wider than about half the screen, wrapped beyond that.
int textWidth(const QLabel& label, const QScreen& screen)
{
    return std::min(screen.availableGeometry().width() / 2, label.fontMetrics().averageCharWidth() * 100);
}

// A name with no blank in it wider than the box's lines (a long path, a table's full name) would be cut at
// the box's right edge: it may break after each of its separators, and anywhere in a stretch still too wide,
// so it is read whole over the lines it takes.
void breakLongNames(QMessageBox& box, const QScreen* screen)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !screen)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    const int width = textWidth(*label, *screen);
    static const QRegularExpression name(QStringLiteral("\\S+"));
    static const QString separators = QStringLiteral("\\/._-,;:");
    constexpr QChar kBreak(0x200B); // a zero-width space: a place to break a line, shown as nothing
    const QString text = label->text();
    QString out;
    qsizetype copied = 0;
    for (auto it = name.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (metrics.horizontalAdvance(m.captured()) <= width)
            continue;
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        QString piece;
        for (const QChar c : m.capturedView()) {
            if (!piece.isEmpty() && metrics.horizontalAdvance(piece + c) > width) {
                out += piece + kBreak;
                piece.clear();
            }
            piece += c;
            if (separators.contains(c)) {
                out += piece + kBreak;
                piece.clear();
            }
        }
        out += piece;
        copied = m.capturedEnd();
    }
    if (copied == 0)
        return;
    out += QStringView(text).mid(copied);
    label->setText(out);
}

// A text taller than the screen (a list of sixty failed batches) would push the buttons off it: the text then
// scrolls inside the box, and the box with its buttons stays on the screen.
void scrollLongText(QMessageBox& box, const QScreen* screen)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const int width = textWidth(*label, *screen);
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
    if (fallback && fallback->window()->isVisible())
        return fallback;
    // The automatic run shows only its update window, which the window manager need not have activated.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog ||
                               w->windowType() == Qt::Tool))
            return w;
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

// QMessageBox keeps itself within a width it derives from the screen (the screen's width less 480 pixels: 430
// on a 1366-pixel screen at a scale of 150%) and the window manager cuts the title there. Each time the box
// sizes itself it is widened again to its title's need, within the screen.
class TitledBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* e) override
    {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::LayoutRequest)
            widen();
        return done;
    }
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        widen();
    }

private:
    void widen()
    {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        // as wide as its title and no narrower than its text (a scrolled list sets its own width)
        int need =
            std::max(titleBarWidth(windowTitle(), font()), layout() ? layout()->minimumSize().width() : 0);
        if (s)
            need = std::min(need, s->availableGeometry().width() - kFrameAllowance);
        if (width() >= need)
            return;
        // Never lower than what the text and buttons need: a box fixed at a height taken before its layout
        // ran would reach the screen as an empty title bar.
        if (layout())
            layout()->activate();
        const int height =
            layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(need) : this->height();
        setFixedSize(need, std::max({height, this->height(), minimumSizeHint().height()}));
    }
};

// Runs a box with the given answers; Escape gives Cancel (or No, or the last button) as on Windows.
int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
           const QList<int>& answers, int defaultAnswer, int timeoutSeconds = 0)
{
    QWidget* owner = dialogOwner(parent);
    TitledBox box(icon, title, text, QMessageBox::NoButton, owner);
    keepAboveOwner(&box, owner);
    widenForTitle(box);
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    breakLongNames(box, screen);
    scrollLongText(box, screen);
    for (int a : answers)
        box.addButton(buttonOf(a))->setText(captionOf(a));
    box.setDefaultButton(buttonOf(defaultAnswer));
    if (answers.contains(Cancel))
        box.setEscapeButton(buttonOf(Cancel));
    else if (answers.size() == 1)
        box.setEscapeButton(buttonOf(answers.first()));
    if (timeoutSeconds > 0)
        QTimer::singleShot(timeoutSeconds * 1000, &box, [&box] { box.done(QMessageBox::Ok); });
    // Its text and buttons are laid out before the box is made visible, whatever events the caller's loop
    // leaves pending.
    box.ensurePolished();
    box.layout()->activate();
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
    // A report without a source is the program's own: the program's title names it, as on every box.
    const QString source = titleOr(r.source);
    const QString title = r.routine.isEmpty() ? source : source + QStringLiteral(" - ") + r.routine;
    const QString text =
        QStringLiteral("Error ") + QString::number(r.number) + QStringLiteral(": ") + r.description;
    return runBox(parent_, QMessageBox::Critical, title, text, {Abort, Retry, Ignore}, Abort);
}

namespace {

// Qt's file list writes sizes and dates in the system's locale (English on a machine set to C, sizes in KiB)
// whatever the program's language: they are shown here as the program shows them.
class SpanishFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || (index.column() != kSize && index.column() != kModified))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kModified)
            return files->lastModified(source).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    }

private:
    static constexpr int kSize = 1;
    static constexpr int kModified = 3;
};

} // namespace

void prepareFileDialog(QFileDialog& dialog)
{
    // The dialog drawn by Qt (a desktop's own would not take the program's texts) with the columns above.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new SpanishFileColumns(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    // Wide enough for the four columns: names, and the Spanish captions, are longer than the English ones.
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 420));
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    // Size, type and date as wide as their captions and texts ("código SQL" was cut at Qt's English width);
    // the name takes the rest.
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

FileAnswer QtOperator::chooseFile(const FileRequest& r)
{
    QFileDialog dialog(dialogOwner(parent_), r.title, r.folder, toQtFileFilter(r.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileAnswer::cancel();
    const QString path = dialog.selectedFiles().first();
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
