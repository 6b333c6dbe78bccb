/*
 * Writes report lines to a text file. open() closes any earlier file and truncates the new one,
 * and writeLine() encodes each line with CR LF and flushes it. Lines written while no file is open
 * are dropped.
 */
#include "maintenance/ReportFile.h"

#include "platform/TextCodec.h"

namespace maintenance {

bool ReportFile::open(const QString& path)
{
    close();
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void ReportFile::writeLine(const QString& text)
{
    if (!file_.isOpen())
        return;
    file_.write(platform::toWindows1252(text + QStringLiteral("\r\n")));
    file_.flush();
}

void ReportFile::close()
{
    if (file_.isOpen())
        file_.close();
}

} // namespace maintenance
