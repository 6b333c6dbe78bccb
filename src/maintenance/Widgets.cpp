/*
 * Shared helpers for the maintenance windows: theming, a coloured message label, fitting a
 * window's size to its children, a check box with a wrapping caption, the family icon and fixed
 * window flags. RunState is the one-run-at-a-time guard that ToolbarScreen and frm_Svt_CCOSTOS
 * keep. It disables the given start buttons and refuses close events while its work runs.
 */
#include "maintenance/Widgets.h"

#include "dialogs/StyleService.h"
#include "dialogs/WindowChrome.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>

namespace maintenance {

void applyTheme(QWidget* window, dialogs::StyleService* style)
{
    // With no style service the window keeps its default look.
    if (!style)
        return;
    bool flat = true;
    style->AplicarEstilo(window, flat, -1);
}

QLabel* messageLabel(QWidget* parent, const QRect& twips, const QColor& background)
{
    auto* l = make<QLabel>(parent, QStringLiteral("LblMensaje"), twips.x(), twips.y(), twips.width(),
                           twips.height());
    l->setAlignment(Qt::AlignCenter);
    // Without auto-fill the palette's Window colour would not be painted behind the text.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, background);
    l->setPalette(p);
    return l;
}

void fitWindow(QWidget* window, int widthTwips, int heightTwips)
{
    QSize size(tw(widthTwips), tw(heightTwips));
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        size = size.expandedTo(QSize(child->geometry().right() + 1, child->geometry().bottom() + 1));
    window->setFixedSize(size);
}

namespace {

// Clicking the caption ticks its box.
class CaptionOfBox : public QLabel {
public:
    CaptionOfBox(QWidget* parent, QCheckBox* box) : QLabel(parent), box_(box) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A disabled box is not toggled, but the click still goes to QLabel.
        if (event->button() == Qt::LeftButton && box_->isEnabled())
            box_->toggle();
        QLabel::mousePressEvent(event);
    }

private:
    QCheckBox* box_;
};

} // namespace

QCheckBox* wrappedCheckBox(QWidget* parent, const QString& name, const QString& caption, const QRect& twips)
{
    // The box itself takes only the first 300 twips. The caption label fills the rest of the
    // width.
    auto* box = make<QCheckBox>(parent, name, twips.x(), twips.y(), 300, twips.height());
    // The box has no text of its own, so the caption is given to it as the accessible name.
    box->setAccessibleName(caption);
    auto* label = new CaptionOfBox(parent, box);
    label->setObjectName(name + QStringLiteral("_caption"));
    label->setGeometry(tw(twips.x() + 300), tw(twips.y()), tw(twips.width() - 300), tw(twips.height()));
    label->setWordWrap(true);
    label->setText(caption);
    return box;
}

void setFamilyIcon(QWidget* window, runtime::Session& session)
{
    dialogs::AsignarIconoYBarras(window, dialogs::familyIcon(), session.gFlatToolbars,
                                 &session.services.pump);
}

Qt::WindowFlags fixedWindowFlags()
{
    return Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::CustomizeWindowHint;
}

bool RunState::run(const QList<QWidget*>& startButtons, const std::function<void()>& work)
{
    if (running_)
        return false;
    // The buttons are held as QPointer so that any deleted during the work are skipped and not
    // touched.
    QList<QPointer<QWidget>> buttons;
    for (QWidget* b : startButtons)
        buttons << QPointer<QWidget>(b);
    // busy's callback sets running_ and the buttons' enabled state together, with on disabling
    // them.
    platform::Toggle busy([this, &buttons](bool on) {
        running_ = on;
        for (const QPointer<QWidget>& b : buttons)
            if (b)
                b->setEnabled(!on);
    });
    work();
    return true;
}

bool RunState::allowsClose(QCloseEvent* event) const
{
    if (!running_)
        return true;
    // The ignored event keeps the window open while the run goes on.
    event->ignore();
    return false;
}

} // namespace maintenance
