#pragma once

// A connection's SET options that change what statements and functions answer.

#include "dbaccess/dialect/SqliteTsql.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace dialect {

// The SET options that change how a text is read: under QUOTED_IDENTIFIER OFF a double-quoted text is a
// string, under ANSI_NULLS OFF = and <> beside NULL or a variable compare as IS and IS NOT. A module keeps
// those it was created under.
struct TextReading {
    bool ansiNulls = true;
    bool quotedIdentifier = true;
    bool operator==(const TextReading&) const = default;
    bool isDefault() const { return ansiNulls && quotedIdentifier; }
    // What marks the cache keys of texts read under these options (nothing for the defaults).
    QString keyTag() const
    {
        return isDefault() ? QString()
                           : QString(QChar(u'\x18' + int(!ansiNulls) + 2 * int(!quotedIdentifier)));
    }
};

// The reading options a procedure or function keeps, as its catalogue row writes them (empty for the
// defaults), and read back.
inline QString readingText(TextReading reading)
{
    QStringList off;
    if (!reading.ansiNulls)
        off << QStringLiteral("ANSI_NULLS OFF");
    if (!reading.quotedIdentifier)
        off << QStringLiteral("QUOTED_IDENTIFIER OFF");
    return off.join(QLatin1String(", "));
}

inline TextReading readingOfText(const QString& text)
{
    TextReading reading;
    reading.ansiNulls = !text.contains(QLatin1String("ANSI_NULLS OFF"));
    reading.quotedIdentifier = !text.contains(QLatin1String("QUOTED_IDENTIFIER OFF"));
    return reading;
}

// The SET options of one connection that change what the layer's functions answer, kept in one place: the
// statements that set them write here and the functions read here.
struct SessionOptions {
    int dateFirst = 1; // the family's sessions are Spanish: weeks begin on Monday
    // SET LANGUAGE (@@LANGUAGE) and the date order it or SET DATEFORMAT gives: every date reader reads it
    // here.
    QString language = QStringLiteral("Español");
    DateOrder dateOrder = DateOrder::Dmy;
    // The table SET IDENTITY_INSERT ... ON names (empty: none), and the identity value the last INSERT into a
    // table with an identity column made (@@IDENTITY; null when the last INSERT wrote none);
    // SCOPE_IDENTITY()'s is the same value as the running scope left it, so a trigger's or procedure's INSERT
    // does not move it.
    QString identityInsert;
    QVariant lastIdentity;
    QVariant scopeIdentity;
    // SET XACT_ABORT: every error ends the batch and rolls back the transaction.
    bool xactAbort = false;
    // @@ROWCOUNT: what the last statement returned or changed, kept across batches as the server keeps it.
    qint64 rowCount = 0;
    // SET ANSI_NULLS and QUOTED_IDENTIFIER; SET ANSI_PADDING, kept without acting on it (a column stores the
    // blanks it is given either way).
    TextReading reading;
    bool ansiPadding = true;
    // SET ANSI_WARNINGS: whether a value cut short to fit its column is an error (ON) or only a warning.
    bool ansiWarnings = true;
    // SET ROWCOUNT: the most rows a SELECT, INSERT, UPDATE or DELETE reads or changes (0: no limit).
    qint64 rowCountLimit = 0;
    // SET NOCOUNT and SET LOCK_TIMEOUT, which change no result here but @@OPTIONS and @@LOCK_TIMEOUT read.
    bool noCount = false;
    int lockTimeout = -1;

    // Back to the settings `kept` holds, keeping what the session's statements made since (the identity
    // values, @@ROWCOUNT), which are no settings.
    void restoreSettings(const SessionOptions& kept)
    {
        SessionOptions made = std::move(*this);
        *this = kept;
        lastIdentity = std::move(made.lastIdentity);
        scopeIdentity = std::move(made.scopeIdentity);
        rowCount = made.rowCount;
    }
};

} // namespace dialect
