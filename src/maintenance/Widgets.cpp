#include "maintenance/Widgets.h"

#include "dialogs/StyleService.h"
#include "dialogs/WindowChrome.h"
#include "platform/Toggle.h"
#include "runtime/Session.h"

#include <QCloseEvent>
#include <QLabel>

namespace maintenance {

void applyTheme(QWidget* window, dialogs::StyleService* style)
{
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
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, background);
    l->setPalette(p);
    return l;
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
    QList<QPointer<QWidget>> buttons;
    for (QWidget* b : startButtons)
        buttons << QPointer<QWidget>(b);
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
    event->ignore();
    return false;
}

} // namespace maintenance
