// The fault matrix: every call an action makes on a folder (open, write, fsync, rename, chmod,
// link, unlink), counted in a clean run, then failed in turn with each of a few errors. One _data
// row per case, so a single test walks them all.
#pragma once

#include "support/faults.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

namespace pellomar::test {

inline constexpr const char* MATRIX_CALLS[] = {"open",  "write", "fsync", "rename",
                                               "chmod", "link",  "unlink"};

struct MatrixError {
    const char* name;
    int value;
};
inline constexpr MatrixError MATRIX_ERRORS[] = {
    {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EIO", EIO}};

// Calls on paths under the folder since the rules last changed.
inline long fault_calls(const char* call) {
    using Calls = long (*)(const char*);
    const auto calls = reinterpret_cast<Calls>(dlsym(RTLD_DEFAULT, "pellomar_fault_calls"));
    return calls ? calls(call) : -1;
}

using CallCounts = std::map<QByteArray, long>;

// How often the action calls each function on paths under the folder, in a run that fails
// nothing ("open:0:EIO" never fires but makes the library count).
inline CallCounts count_calls(const QString& folder, const std::function<void()>& action) {
    Faults counting(folder, "open:0:EIO");
    action();
    CallCounts counts;
    for (const char* call : MATRIX_CALLS)
        counts[call] = fault_calls(call);
    return counts;
}

// The first columns must be "rule" (QByteArray, "write:2:EIO") and "error" (int); more()
// adds the values of any further ones.
inline void add_matrix_rows(const CallCounts& counts, const char* prefix,
                            const std::function<void(QTestData&)>& more = {}) {
    for (const char* call : MATRIX_CALLS) {
        const long made = counts.count(call) ? counts.at(call) : 0;
        for (long nth = 1; nth <= made; ++nth) {
            for (const MatrixError& error : MATRIX_ERRORS) {
                const QByteArray rule =
                    QByteArray(call) + ':' + QByteArray::number(nth) + ':' + error.name;
                QTestData& row = QTest::addRow("%s%s", prefix, rule.constData());
                row << rule << error.value;
                if (more)
                    more(row);
            }
        }
    }
}

inline QString reason_of(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace pellomar::test
