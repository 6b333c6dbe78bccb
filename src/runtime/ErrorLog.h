#pragma once

#include <QString>

namespace runtime {

// The error being reported: number, description and the component that raised it.
struct ErrorInfo {
    int number = 0;
    QString description;
    QString source;
};

} // namespace runtime
