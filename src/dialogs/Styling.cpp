/*
 * Bridges Qt widgets and the theme rules. It walks a form's widget tree into a flat list of
 * controls and classifies each widget as a ControlKind. It reads each control's facts (font,
 * caption, colours it set itself, default or cancel role, whether a tab control holds it) and
 * writes a ControlStyle back through palette roles, fonts and stylesheets. Applying derives the
 * kind again from the widget's class, so facts and style stay matched. The cancel marker lives in
 * a dynamic property, and toolbars are found by class name.
 */
#include "dialogs/Styling.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace dialogs {

namespace {

const char* const kCancelProperty = "cancelButton";

QString hexOf(OleColor c)
{
    return toQColor(c).name(QColor::HexRgb);
}

// Only a colour the widget set itself counts; otherwise the system reference comes back, so the
// rules see an unset colour. For example, a label with no palette of its own reads
// kSystemButtonText as its text colour.
OleColor ownColour(const QWidget* w, QPalette::ColorRole role, OleColor systemDefault)
{
    if (w->testAttribute(Qt::WA_SetPalette) && w->palette().isBrushSet(QPalette::Active, role))
        return fromQColor(w->palette().color(QPalette::Active, role));
    return systemDefault;
}

void setRoles(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, OleColor colour)
{
    // setColor without a group sets every colour group, and setPalette marks the palette as the
    // widget's own. A later factsOf on the same widget therefore reads these themed colours as its
    // own.
    QPalette p = w->palette();
    for (QPalette::ColorRole r : roles)
        p.setColor(r, toQColor(colour));
    w->setPalette(p);
}

// This is an exact class match, so a QLabel, though a QFrame subclass, is not a container.
bool isPlainContainer(const QWidget* w)
{
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject;
}

// Drops any namespace: "ui::SSTab" gives "SSTab".
QString shortClassName(const QObject* o)
{
    const QString name = QString::fromLatin1(o->metaObject()->className());
    const qsizetype cut = name.lastIndexOf(QLatin1String("::"));
    return cut < 0 ? name : name.mid(cut + 2);
}

void collect(QWidget* container, QList<QWidget*>& out);

// Child top-level widgets are skipped. Tab widgets and group boxes are listed and their contents
// walked. Stacks, scroll areas, splitters, button boxes and plain QWidget or QFrame containers
// give only their contents. Anything else is a leaf whose inner children are never walked.
void visit(QWidget* w, QList<QWidget*>& out)
{
    if (w->isWindow())
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        out.append(w);
        // Pages are reached through widget(i), so the tab bar and internal stack are not walked,
        // and each page itself is not listed, only its children.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i))
                collect(tabs->widget(i), out);
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            collect(stack->widget(i), out);
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (scroll->widget())
            collect(scroll->widget(), out);
        return;
    }
    if (qobject_cast<QGroupBox*>(w)) {
        out.append(w);
        collect(w, out);
        return;
    }
    if (qobject_cast<QSplitter*>(w) || qobject_cast<QDialogButtonBox*>(w) || isPlainContainer(w)) {
        collect(w, out);
        return;
    }
    out.append(w);
}

void collect(QWidget* container, QList<QWidget*>& out)
{
    // Layouts and other non-widget children are skipped.
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            visit(w, out);
}

} // namespace

void setCancelButton(QPushButton* button)
{
    button->setProperty(kCancelProperty, true);
}

// The property wins. Otherwise a button inside a QDialogButtonBox counts when its role there is
// RejectRole; buttonRole takes a non-const pointer, hence the cast.
bool isCancelButton(const QPushButton* button)
{
    if (button->property(kCancelProperty).toBool())
        return true;
    if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
        return box->buttonRole(const_cast<QPushButton*>(button)) == QDialogButtonBox::RejectRole;
    return false;
}

// The first match decides, so subclasses map with their base: a QTableWidget is MSFlexGrid, a
// QTreeWidget is ListView and a QListWidget is ListBox. Anything not listed is Other and is left
// unstyled.
ControlKind controlKindOf(const QWidget* w)
{
    if (qobject_cast<const QPushButton*>(w))
        return ControlKind::CommandButton;
    if (qobject_cast<const QLabel*>(w))
        return ControlKind::Label;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QCheckBox*>(w))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(w))
        return ControlKind::OptionButton;
    if (qobject_cast<const QComboBox*>(w))
        return ControlKind::ComboBox;
    if (qobject_cast<const QTabWidget*>(w))
        return ControlKind::SSTab;
    if (qobject_cast<const QTableView*>(w))
        return ControlKind::MSFlexGrid;
    if (qobject_cast<const QTreeView*>(w))
        return ControlKind::ListView;
    if (qobject_cast<const QListView*>(w))
        return ControlKind::ListBox;
    if (qobject_cast<const QGroupBox*>(w))
        return ControlKind::Frame;
    return ControlKind::Other;
}

// A line edit on a tab page has the page as parent, and the page sits in the tab widget's internal
// QStackedWidget, so the tab widget is returned. The page itself resolves to the tab widget
// through the second check.
QWidget* containerOf(const QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return nullptr;
    // A tab page sits in the tab control's inner stack: the tab control is the container.
    if (auto* stack = qobject_cast<QStackedWidget*>(parent->parentWidget()))
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            return tabs;
    if (auto* stack = qobject_cast<QStackedWidget*>(parent))
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            return tabs;
    // A widget placed directly in a scroll area has the viewport as parent, and the scroll area
    // stands in for it.
    if (auto* scroll = qobject_cast<QScrollArea*>(parent->parentWidget()))
        if (scroll->viewport() == parent)
            return scroll;
    return parent;
}

bool EstaEnSSTab(const QWidget* widget)
{
    QWidget* c = containerOf(widget);
    // Fifteen steps bound the walk; reaching a window or running out of parents gives false.
    // Classes named SSTab count as tab controls too.
    for (int step = 0; c && step < 15; ++step) {
        if (c->isWindow())
            return false;
        if (qobject_cast<QTabWidget*>(c) ||
            shortClassName(c).compare(QLatin1String("SSTab"), Qt::CaseInsensitive) == 0)
            return true;
        c = containerOf(c);
    }
    return false;
}

ControlFacts factsOf(const QWidget* w)
{
    ControlFacts f;
    f.kind = controlKindOf(w);
    f.name = w->objectName();
    f.fontName = w->font().family();
    const QFont font = w->font();
    // Fonts set in pixels report no point size, so they convert at 96 dpi: 12 px becomes 9 pt.
    f.fontSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        f.caption = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        f.caption = l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        f.caption = g->title();
    // Text boxes read the Base and Text roles, the same roles applyControlStyle writes for them;
    // other kinds read Window and WindowText.
    switch (f.kind) {
    case ControlKind::Label:
        f.back = ownColour(w, QPalette::Window, kSystemButtonFace);
        f.fore = ownColour(w, QPalette::WindowText, kSystemButtonText);
        f.transparent = !w->autoFillBackground();
        break;
    case ControlKind::TextBox:
        f.back = ownColour(w, QPalette::Base, kSystemWindow);
        f.fore = ownColour(w, QPalette::Text, kSystemWindowText);
        break;
    default:
        f.back = ownColour(w, QPalette::Window, kSystemButtonFace);
        f.fore = ownColour(w, QPalette::WindowText, kSystemButtonText);
        break;
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        f.isDefaultButton = b->isDefault();
        f.isCancelButton = isCancelButton(b);
    }
    f.insideTab = EstaEnSSTab(w);
    return f;
}

QList<QWidget*> controlsOf(QWidget* window)
{
    QList<QWidget*> out;
    // A main window contributes only its central widget and the contents of its direct dock
    // widgets; the menu bar, toolbars and status bar are not listed. The central widget goes
    // through visit, so it is listed itself unless it is a container kind.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (main->centralWidget())
            visit(main->centralWidget(), out);
        for (QDockWidget* dock : main->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
            if (dock->widget())
                visit(dock->widget(), out);
        return out;
    }
    collect(window, out);
    return out;
}

void applyControlStyle(QWidget* w, const ControlStyle& s)
{
    // An empty family name or a non-positive size leaves that part of the font alone.
    if (s.fontName || s.fontSize) {
        QFont f = w->font();
        if (s.fontName && !s.fontName->trimmed().isEmpty())
            f.setFamily(*s.fontName);
        if (s.fontSize && *s.fontSize > 0)
            f.setPointSizeF(*s.fontSize);
        w->setFont(f);
    }
    switch (controlKindOf(w)) {
    case ControlKind::Label:
        if (s.back)
            setRoles(w, {QPalette::Window}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::WindowText}, *s.fore);
        if (s.transparent)
            w->setAutoFillBackground(!*s.transparent);
        break;
    case ControlKind::Frame:
    case ControlKind::CheckBox:
    case ControlKind::OptionButton:
        if (s.back) {
            // Buttons fill their background with the button colour.
            setRoles(w, {w->backgroundRole()}, *s.back);
            // Auto-fill makes the widget paint its background role with the colour just set.
            w->setAutoFillBackground(true);
        }
        if (s.fore)
            setRoles(w, {QPalette::WindowText}, *s.fore);
        break;
    case ControlKind::TextBox:
        if (s.back)
            setRoles(w, {QPalette::Base}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::Text}, *s.fore);
        if (s.singleBorder) {
            // The stylesheet is built from the palette set just above, so the themed colours
            // survive the stylesheet taking over. Text edits and plain-text edits are QFrames, so
            // they get a plain one-pixel box instead.
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                // A plain one-pixel border: the flat look of the family's boxes.
                const QPalette p = edit->palette();
                edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7a7a7a; padding: 1px; "
                                                   "background-color: %1; color: %2; }")
                                        .arg(p.color(QPalette::Base).name(), p.color(QPalette::Text).name()));
            } else if (auto* frame = qobject_cast<QFrame*>(w)) {
                frame->setFrameShape(QFrame::Box);
                frame->setFrameShadow(QFrame::Plain);
                frame->setLineWidth(1);
            }
        }
        break;
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::ListView:
        if (s.back)
            setRoles(w, {QPalette::Base, QPalette::Button}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::Text, QPalette::ButtonText}, *s.fore);
        break;
    case ControlKind::CommandButton:
        if (s.back)
            setRoles(w, {QPalette::Button}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::ButtonText}, *s.fore);
        // The stylesheet needs both colours. Its border and pressed face use the face colour made
        // darker by a factor of 130 percent.
        if (s.graphical && s.back && s.fore) {
            const QColor face = toQColor(*s.back);
            w->setStyleSheet(
                // A thin padding: the family's buttons were drawn just wide enough for their captions.
                QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; "
                               "padding: 1px; } QPushButton:pressed { background-color: %3; } "
                               "QPushButton:disabled { color: #8a8a8a; }")
                    .arg(face.name(), hexOf(*s.fore), face.darker(130).name()));
        }
        break;
    case ControlKind::SSTab:
        if (s.back)
            setRoles(w, {QPalette::Window, QPalette::Button}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::WindowText, QPalette::ButtonText}, *s.fore);
        break;
    case ControlKind::MSFlexGrid:
        if (s.back)
            setRoles(w, {QPalette::Base}, *s.back);
        if (s.fore)
            setRoles(w, {QPalette::Text}, *s.fore);
        // All six colours must be present, which only the rules' grid branch provides. Header
        // cells take the fixed colours.
        if (s.back && s.fore && s.fixedBack && s.fixedFore && s.gridLines && s.fixedGridLines)
            w->setStyleSheet(
                QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; } "
                               "QHeaderView::section { background-color: %4; color: %5; "
                               "border: 1px solid %6; }")
                    .arg(hexOf(*s.back), hexOf(*s.fore), hexOf(*s.gridLines), hexOf(*s.fixedBack),
                         hexOf(*s.fixedFore), hexOf(*s.fixedGridLines)));
        break;
    case ControlKind::Other:
        break;
    }
}

bool isMainWindow(const QWidget* window)
{
    return window->objectName().toUpper() == QLatin1String("FRMMDI");
}

QList<QWidget*> toolbarControlsOf(QWidget* window)
{
    QList<QWidget*> out;
    // findChildren searches all depths, so toolbars nested in containers are found too. The match
    // is on the class name without namespace, ignoring case.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString n = shortClassName(w);
        if (n.compare(QLatin1String("UtilZelBar"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("UtilZel"), Qt::CaseInsensitive) == 0)
            out.append(w);
    }
    return out;
}

} // namespace dialogs
