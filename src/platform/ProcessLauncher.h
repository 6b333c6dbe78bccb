#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct LaunchRequest {
    QString program;
    QStringList arguments; // passed as they are: no shell ever sees them
    QString workingFolder;
    bool wait = false;
    bool minimized = false; // a hint only: Linux programs choose their own window
};

struct LaunchResult {
    bool started = false;
    int exitCode = 0; // meaningful when waited for
    QString error;
};

// Starts outside programs with an argument list, and opens documents and addresses with the program the
// desktop associates with them.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual LaunchResult start(const LaunchRequest& request) = 0;
    virtual bool openDocument(const QString& fileOrUrl) = 0;
};

class QtProcessLauncher : public ProcessLauncher {
public:
    LaunchResult start(const LaunchRequest& request) override;
    bool openDocument(const QString& fileOrUrl) override;
};

} // namespace platform
