#pragma once

namespace testsupport {

// Makes SQLite's default file system skip its flushes to disk in this process. A test's databases live
// in scratch folders that nothing reads after a crash, and each commit's flushes cost more than the
// test's own work on a busy disk. Programs a test starts keep their flushes.
void skipDiskSyncs();

} // namespace testsupport
