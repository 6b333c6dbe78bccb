#pragma once

#include "runtime/Session.h"
#include "support/Fakes.h"

#include <QHash>
#include <gtest/gtest.h>

// A session over test services whose environment variables come from a table.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() : session(ts.services())
    {
        session.environment = [this](const QString& name) { return env.value(name.toUpper()); };
        session.programFolder = ts.dir().path() + QStringLiteral("/");
        session.programName = QStringLiteral("actualizador");
    }

    testsupport::TestServices ts;
    runtime::Session session;
    QHash<QString, QString> env; // upper-case names
};
