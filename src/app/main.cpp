#include "platform/Headless.h"
#include "platform/Operator.h"
#include "platform/Paths.h"
#include "platform/QtOperator.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    const bool headless = platform::runsHeadless();
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("actualizador"));

    QTextStream out(stdout);
    auto say = [&out](const QString& line) { out << line << Qt::endl; };

    std::unique_ptr<platform::Operator> op;
    if (headless)
        op = std::make_unique<platform::AutomaticOperator>(say);
    else
        op = std::make_unique<platform::QtOperator>();
    platform::SystemServices system(std::move(op));
    platform::Services& s = system.services();

    const QString params = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    say(QStringLiteral("actualizador: %1, %2 operator")
            .arg(headless ? QStringLiteral("headless") : QStringLiteral("with a display"),
                 headless ? QStringLiteral("automatic") : QStringLiteral("interactive")));
    say(QStringLiteral("actualizador: program folder %1").arg(platform::programFolder()));
    say(QStringLiteral("actualizador: settings file %1").arg(s.settings.filePath()));
    say(QStringLiteral("actualizador: data folder %1").arg(s.settings.dataFolder()));
    say(QStringLiteral("actualizador: computer %1, user %2, temporary folder %3")
            .arg(s.identity.computerName(), s.identity.userName(), s.identity.tempFolder()));
    say(QStringLiteral("actualizador: parameters \"%1\"").arg(platform::text::maskSecrets(params)));
    say(QStringLiteral("actualizador: nothing to run yet"));
    return 0;
}
