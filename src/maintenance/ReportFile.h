#pragma once

#include <QFile>
#include <QString>

namespace maintenance {

// A report text file shared with the family's Windows programs: replaced when opened, Windows-1252, every
// line ended by CR LF and written through at once, so a run that stops leaves it closed and readable. A file
// that cannot be opened takes its lines silently.
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile() { close(); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool open(const QString& path);
    void writeLine(const QString& text);
    void close();
    bool isOpen() const { return file_.isOpen(); }

private:
    QFile file_;
};

} // namespace maintenance
