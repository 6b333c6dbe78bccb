#include "platform/Headless.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

bool runsHeadless()
{
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM").trimmed().toLower();
    if (qpa.startsWith("offscreen") || qpa.startsWith("minimal"))
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace platform
