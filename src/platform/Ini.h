#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

// A Windows profile (INI) text: sections and keys matched without regard to case, values as written
// ("," and ";" kept) with blanks around them trimmed and one pair of enclosing quotes removed; the first
// of duplicate sections or keys counts. Text is Windows-1252. Edits touch only the line they change;
// new lines end in CR LF.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const QByteArray& bytes) : bytes_(bytes) {}

    const QByteArray& bytes() const { return bytes_; }

    bool contains(const QString& section, const QString& key) const;
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Every value read() would give, keyed by indexKey(section, key): for reading many keys at once.
    QHash<QString, QString> index() const;
    static QString indexKey(const QString& section, const QString& key);

    void write(const QString& section, const QString& key, const QString& value);
    // Removes the key's line; false when there was none.
    bool removeKey(const QString& section, const QString& key);

private:
    QByteArray bytes_;
};

// The INI file on disk. Reads of a missing or unreadable file give the defaults.
class IniFile {
public:
    explicit IniFile(const QString& path) : path_(path) {}

    const QString& path() const { return path_; }

    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Writes one key in place through QSaveFile, creating the file when missing; false on failure.
    bool write(const QString& section, const QString& key, const QString& value) const;
    bool removeKey(const QString& section, const QString& key) const;

    QString errorString() const { return error_; }

private:
    IniDocument load() const;
    bool save(const IniDocument& doc) const;

    QString path_;
    mutable QString error_;
};

} // namespace platform
