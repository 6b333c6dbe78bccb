#pragma once

#include <QString>

namespace platform {

// Who and where: computer name, user name and a temporary folder that exists.
class Identity {
public:
    Identity(const QString& computerName, const QString& userName, const QString& tempFolder);
    // From the host name, USER/USERNAME/LOGNAME and TEMP, TMP or the system's temporary folder.
    static Identity fromSystem();

    const QString& computerName() const { return computer_; }
    const QString& userName() const { return user_; }
    // Without a trailing separator.
    const QString& tempFolder() const { return temp_; }

private:
    QString computer_;
    QString user_;
    QString temp_;
};

} // namespace platform
