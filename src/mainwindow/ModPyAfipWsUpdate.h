#pragma once

#include <QString>

namespace runtime {
class Session;
}

namespace ModPyAfipWsUpdate {

// The installer the family builds for the electronic-invoicing components.
inline const QString kInstaller = QStringLiteral("PyAfipWsKEST-x86.exe");
inline const QString kTitle = QStringLiteral("Actualizacion factura electronica");

// The build number of a "DisplayVersion" text: the leading number after "-bq" (any case), rounded half
// to even; 0 without the marker or without a number after it.
int buildFromVersion(const QString& displayVersion);

// The installed build. There is no uninstall registry here: the installed "DisplayVersion" is the
// setting [ElectronicInvoicing] DisplayVersion, read afresh from the settings file (missing: build 0).
int VersionInstaladaFE(runtime::Session& session);

// When electronic invoicing is configured ("WSFE_URL"), the installed components are older than build 6
// and the installer lies in the program folder, offers to install them and runs the installer silently,
// waiting for it. Never stops the program. In a run without an operator the question is answered No.
void VerificarComponentesFE(runtime::Session& session);

} // namespace ModPyAfipWsUpdate
