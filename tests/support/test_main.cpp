#include "platform/SqliteMemory.h"
#include "platform/Toolkit.h"
#include "support/NoDiskSyncs.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // The user's own private folder of the program's files is in the home: a test's is one of its own.
    const QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // as the program runs it (before anything starts SQLite)
    platform::configureSqliteMemory();
    testsupport::skipDiskSyncs();
    QApplication app(argc, argv);
    // The fonts the program's windows use, so window tests measure what an operator sees.
    platform::useFamilyFonts();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
