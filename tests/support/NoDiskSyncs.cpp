#include "NoDiskSyncs.h"

#include <sqlite3.h>

#include <array>
#include <mutex>

namespace testsupport {
namespace {

sqlite3_vfs* baseVfs = nullptr;
sqlite3_vfs noSyncVfs;

// One copy of each method table the base file system hands out (it has few), with its flush skipped.
std::mutex methodsLock;
std::array<const sqlite3_io_methods*, 8> originalMethods{};
std::array<sqlite3_io_methods, 8> quietMethods{};

int skipSync(sqlite3_file*, int)
{
    return SQLITE_OK;
}

const sqlite3_io_methods* quietCopyOf(const sqlite3_io_methods* methods)
{
    const std::lock_guard<std::mutex> hold(methodsLock);
    for (std::size_t i = 0; i < originalMethods.size(); ++i) {
        if (originalMethods[i] == methods)
            return &quietMethods[i];
        if (originalMethods[i] == nullptr) {
            originalMethods[i] = methods;
            quietMethods[i] = *methods;
            quietMethods[i].xSync = skipSync;
            return &quietMethods[i];
        }
    }
    return methods; // more tables than expected: flush as usual
}

int openQuiet(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = baseVfs->xOpen(baseVfs, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods != nullptr)
        file->pMethods = quietCopyOf(file->pMethods);
    return rc;
}

int deleteQuiet(sqlite3_vfs*, const char* name, int)
{
    return baseVfs->xDelete(baseVfs, name, 0);
}

} // namespace

void skipDiskSyncs()
{
    if (baseVfs != nullptr)
        return;
    baseVfs = sqlite3_vfs_find(nullptr);
    if (baseVfs == nullptr)
        return;
    noSyncVfs = *baseVfs;
    noSyncVfs.zName = "unix-test-nosync";
    noSyncVfs.pAppData = nullptr;
    noSyncVfs.xOpen = openQuiet;
    noSyncVfs.xDelete = deleteQuiet;
    sqlite3_vfs_register(&noSyncVfs, 1);
}

} // namespace testsupport
