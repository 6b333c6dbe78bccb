#pragma once

#include <QString>

namespace runtime {
class Session;
}

namespace maintenance {

// Reopens a closed fiscal year: makes it the active year, clears its closing flags, deletes its closing
// entries of the closing month and, when the following year exists, makes that one active again and deletes
// its opening entries. Everything after the third question is one transaction; the audit row follows the
// commit.
class ClosingCancellation {
public:
    explicit ClosingCancellation(runtime::Session& session);

    // The last closed year and the month of its last day; both empty when no year is closed.
    struct Proposal {
        QString periodo;
        QString mes;
    };
    Proposal ultimoCerrado();

    enum class Outcome { InvalidNumbers, Declined, NoYear, Cancelled, Failed };
    Outcome ejecutar(const QString& periodo, const QString& mes);

private:
    runtime::Session& session_;
};

} // namespace maintenance
