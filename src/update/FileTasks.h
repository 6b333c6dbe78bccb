#pragma once

#include <QString>
#include <QStringList>

namespace update {
class UpdateDriver;
}

// Invoicing tools, bitmaps, logo, report forms, image folders and colour.
namespace update::file_tasks {

// Where the toolbar bitmaps are spread. Folders with a drive letter exist only on the family's Windows
// computers: elsewhere they count as missing, so nothing is read from or written to them.
struct BitmapFolders {
    QString updateFolder = QStringLiteral("C:\\UpdateAll\\");
    QStringList systemFolders = {QStringLiteral("C:\\Windows\\SysWOW64\\"),
                                 QStringLiteral("C:\\Windows\\System32")};
};

// The 21 bitmap names, in the order they are copied.
const QStringList& bitmapSet();

void VerificaToolseFac(UpdateDriver& run);
// True when the company logo is missing and the operator has not asked to stop the reminder.
bool logoMissing(UpdateDriver& run);
void VerificaBMP(UpdateDriver& run, const BitmapFolders& folders);
void RenombraRPTs(UpdateDriver& run);
void CrearCarpetaImagenesWeb(UpdateDriver& run);

// A local folder with one trailing "/" (backslashes read as separators); empty for a drive-letter
// path on a system without drive letters.
QString localFolder(const QString& folder);

} // namespace update::file_tasks
