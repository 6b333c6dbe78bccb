#pragma once

#include "platform/Identity.h"
#include "platform/Operator.h"
#include "platform/PasswordCodec.h"
#include "platform/ProcessLauncher.h"
#include "platform/Seams.h"
#include "platform/Settings.h"

#include <memory>

namespace platform {

// The platform's service objects, held by reference by the higher layers' Session.
struct Services {
    Operator& op;
    Settings& settings;
    Sleeper& sleeper;
    EventPump& pump;
    ProgramExit& exit;
    ProcessLauncher& launcher;
    Identity& identity;
    PasswordCodec& codec;
};

// The real services of a running program; owns them.
class SystemServices {
public:
    // Takes the operator the program chose (Qt or automatic).
    explicit SystemServices(std::unique_ptr<Operator> op, Settings settings = Settings::fromEnvironment());

    Services& services() { return services_; }
    Operator& op() { return *op_; }

private:
    std::unique_ptr<Operator> op_;
    Settings settings_;
    ThreadSleeper sleeper_;
    QtEventPump pump_;
    ProcessExit exit_;
    QtProcessLauncher launcher_;
    Identity identity_;
    PasswordCodec codec_;
    Services services_;
};

} // namespace platform
