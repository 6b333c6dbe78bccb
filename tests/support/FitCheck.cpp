#include "support/FitCheck.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>

namespace testsupport {

namespace {

// Room a window manager's title bar takes besides the text: the icon, each button and some padding.
constexpr int kTitleIcon = 24;
constexpr int kTitleButton = 28;
constexpr int kTitlePadding = 16;
// A text that touches its button's edges reads as clipped: keep a pixel free on each side.
constexpr int kButtonSlack = 1;
// A window manager's title bar, when the platform draws none.
constexpr int kTitleBarHeight = 30;

QString shown(const QString& text)
{
    // Mnemonics: "&&" is an ampersand, a single "&" underlines the next letter and takes no room.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

QString nameOf(const QWidget* w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : w->objectName() + QStringLiteral(" (") + cls + QLatin1Char(')');
}

QString tooSmall(const QWidget* w, const QString& text, QSize need, QSize room)
{
    return QStringLiteral("%1: \"%2\" needs %3x%4 px, has %5x%6")
        .arg(nameOf(w), text)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// The room lines of text take: the advance of the widest line; for one line the height its glyphs cover.
QSize lineBlock(const QFontMetrics& fm, const QString& text)
{
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const int height = lines.size() == 1 ? fm.tightBoundingRect(text).height()
                                         : fm.height() + (int(lines.size()) - 1) * fm.lineSpacing();
    return QSize(width, height);
}

void checkLabel(const QLabel* label, QStringList& problems)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull() || Qt::mightBeRichText(text))
        return;
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm = label->fontMetrics();
    // A label shows "&" as it is unless it has a buddy.
    const QString plain = label->buddy() ? shown(text) : text;
    QSize need;
    if (label->wordWrap()) {
        need = fm.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, plain).size();
        // A word longer than the line is cut, not wrapped; a zero-width space is a place to wrap it.
        for (const QString& word :
             plain.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")), Qt::SkipEmptyParts))
            need.setWidth(std::max(need.width(), fm.horizontalAdvance(word)));
    } else {
        need = lineBlock(fm, plain);
    }
    if (need.width() > room.width() || need.height() > room.height())
        problems << tooSmall(label, plain, need, room.size());
}

void checkButton(const QAbstractButton* button, QStringList& problems)
{
    const QString text = shown(button->text());
    if (text.isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int slack = kButtonSlack;
    if (qobject_cast<const QCheckBox*>(button)) {
        contents = QStyle::SE_CheckBoxContents;
        slack = 0;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        contents = QStyle::SE_RadioButtonContents;
        slack = 0;
    } else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
    }
    const QRect room = button->style()->subElementRect(contents, &opt, button);
    const QFontMetrics fm = button->fontMetrics();
    QSize need = lineBlock(fm, text);
    if (!opt.icon.isNull())
        need.rwidth() += opt.iconSize.width() + 4;
    need.rwidth() += 2 * slack;
    if (need.width() > room.width() || need.height() > room.height())
        problems << tooSmall(button, text, need, room.size());
}

void checkGroupTitle(const QGroupBox* box, QStringList& problems)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.textAlignment = box->alignment();
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // A trailing blank is drawn as nothing: only the visible text needs its room.
    QString text = shown(box->title());
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    const QSize need(box->fontMetrics().horizontalAdvance(text), box->fontMetrics().height());
    if (!box->rect().contains(label) || label.width() < need.width())
        problems << tooSmall(box, text, need, label.intersected(box->rect()).size());
}

void checkTitle(const QWidget* w, QStringList& problems)
{
    const Qt::WindowFlags flags = w->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || w->windowTitle().isEmpty())
        return;
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && sub->isMaximized())
        return; // its title joins the main window's
    QFont font = qobject_cast<const QMdiSubWindow*>(w) ? QApplication::font("QMdiSubWindowTitleBar")
                                                       : QApplication::font();
    font.setBold(true);
    int buttons = 1;
    const bool custom = flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint);
    if (!custom || flags.testFlag(Qt::WindowMinimizeButtonHint))
        ++buttons;
    if (!custom || flags.testFlag(Qt::WindowMaximizeButtonHint))
        ++buttons;
    if (w->windowType() == Qt::Dialog && !flags.testFlag(Qt::WindowMinimizeButtonHint))
        buttons = 1;
    const QString title = w->windowTitle().remove(QStringLiteral("[*]"));
    const int need =
        QFontMetrics(font).horizontalAdvance(title) + kTitleIcon + buttons * kTitleButton + kTitlePadding;
    if (need > w->width())
        problems << QStringLiteral("%1: title \"%2\" needs %3 px, window is %4")
                        .arg(nameOf(w), title)
                        .arg(need)
                        .arg(w->width());
}

// Children of a scrolling viewport move with the scroll bars; only the MDI area lays its children out.
bool scrolls(const QWidget* parent)
{
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent && !qobject_cast<const QMdiArea*>(area);
}

void walk(const QWidget* root, const QWidget* w, QStringList& problems)
{
    if (w != root && w->isWindow() && !qobject_cast<const QMdiSubWindow*>(w))
        return;
    if (w != root && !w->isVisibleTo(root))
        return;
    if (w == root || qobject_cast<const QMdiSubWindow*>(w))
        checkTitle(w, problems);
    if (const auto* label = qobject_cast<const QLabel*>(w))
        checkLabel(label, problems);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w);
             button && (qobject_cast<const QPushButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
                        qobject_cast<const QRadioButton*>(w)))
        checkButton(button, problems);
    else if (const auto* box = qobject_cast<const QGroupBox*>(w))
        checkGroupTitle(box, problems);

    if (w != root && !w->isWindow()) {
        const QWidget* parent = w->parentWidget();
        if (parent && !scrolls(parent) && !w->geometry().isEmpty() && !parent->rect().contains(w->geometry()))
            problems << QStringLiteral("%1: lies at %2,%3 %4x%5, outside %6 (%7x%8)")
                            .arg(nameOf(w))
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(nameOf(parent))
                            .arg(parent->width())
                            .arg(parent->height());
    }
    for (const QObject* child : w->children())
        if (const auto* cw = qobject_cast<const QWidget*>(child))
            walk(root, cw, problems);
}

} // namespace

QStringList fitProblems(const QWidget* window)
{
    QStringList problems;
    if (window)
        walk(window, window, problems);
    return problems;
}

QStringList screenProblems(const QWidget* window)
{
    QStringList problems;
    if (!window || !window->screen())
        return problems;
    const QRect room = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    // Without a window manager (offscreen) the frame is a thin border at most: a title bar still goes above
    // the window on a desktop.
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
        frame.setTop(std::min(frame.top(), window->geometry().top() - kTitleBarHeight));
    const auto where = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    if (!room.contains(frame))
        problems << QStringLiteral("%1: its frame at %2 leaves the screen's available %3")
                        .arg(nameOf(window), where(frame), where(room));
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->window() != window)
            continue;
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!room.contains(onScreen))
            problems << QStringLiteral("%1: lies at %2, off the screen's available %3")
                            .arg(nameOf(b), where(onScreen), where(room));
    }
    return problems;
}

bool saveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testsupport
