#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace runtime {
class Session;
}

namespace maintenance {

// Repairs the cost-centre codes of TA_CCOSTO that hold a blank: each is copied under its code without
// leading and trailing blanks, its references move to the new code and the old row goes, one transaction
// per cost centre. A refused row ends the repair with the server's error; earlier rows stay repaired.
class CostCentreRepair {
public:
    explicit CostCentreRepair(runtime::Session& session);

    std::function<void(const QString&)> progress;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    enum class Outcome { NothingToRepair, Repaired, Failed };
    Outcome ejecutar();

private:
    runtime::Session& session_;
};

} // namespace maintenance
