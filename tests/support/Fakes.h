#pragma once

#include "platform/Services.h"
#include "support/ScriptedOperator.h"
#include "support/TempDir.h"

#include <QList>
#include <deque>

namespace testsupport {

class FakeSleeper : public platform::Sleeper {
public:
    void sleep(int milliseconds) override { calls << milliseconds; }
    QList<int> calls;
};

class FakeEventPump : public platform::EventPump {
public:
    void processEvents() override { ++calls; }
    int calls = 0;
};

// Records the end of the program instead of ending the test process.
class FakeProgramExit : public platform::ProgramExit {
public:
    void end(int exitCode) override
    {
        ended = true;
        code = exitCode;
        ++calls;
    }
    bool ended = false;
    int code = 0;
    int calls = 0;
};

// Records each start; answers with queued results, else "started, exit code 0".
class FakeProcessLauncher : public platform::ProcessLauncher {
public:
    platform::LaunchResult start(const platform::LaunchRequest& request) override
    {
        started.push_back(request);
        if (results.empty())
            return {true, 0, {}};
        platform::LaunchResult r = results.front();
        results.pop_front();
        return r;
    }
    bool openDocument(const QString& fileOrUrl) override
    {
        opened << fileOrUrl;
        return openResult;
    }
    QList<platform::LaunchRequest> started;
    std::deque<platform::LaunchResult> results;
    QStringList opened;
    bool openResult = true;
};

// A whole set of services for a test: scripted operator, fakes, settings from an optional INI file in a
// scratch folder that also serves as program, data and temporary folder.
class TestServices {
public:
    TestServices();

    platform::Services& services() { return services_; }
    const TempDir& dir() const { return dir_; }
    // Writes the settings file and reloads the settings (overrides made with settings.set() are lost).
    void setSettingsFile(const QByteArray& iniBytes);

    TempDir dir_;
    ScriptedOperator op;
    platform::Settings settings;
    FakeSleeper sleeper;
    FakeEventPump pump;
    FakeProgramExit exit;
    FakeProcessLauncher launcher;
    platform::Identity identity;
    platform::PasswordCodec codec;

private:
    platform::Services services_;
};

} // namespace testsupport
