// The fault matrix: every call an action makes on a folder (open, write, fsync, rename, chmod,
// link, unlink), counted in a clean run, then failed in turn with each of a few errors. One _data
// row per case, so a single test walks them all. The rows come from the calls seen, so a matrix
// first checks that the calls it must see are there, in their order: a step the code dropped
// would otherwise drop its rows with it.
#pragma once

#include "support/faults.h"

#include <QByteArray>
#include <QByteArrayList>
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

// The calls on paths under the folder since the rules last changed, one "call path" each in
// their order: "write .Work.txt.pellomar-save-a1B2c3", "rename Work.txt", "fsync ." (the
// folder itself).
inline QByteArrayList fault_trace() {
    using Trace = const char* (*)();
    const auto trace = reinterpret_cast<Trace>(dlsym(RTLD_DEFAULT, "pellomar_fault_trace"));
    QByteArrayList lines = trace ? QByteArray(trace()).split('\n') : QByteArrayList{};
    lines.removeAll(QByteArray());
    return lines;
}

using CallCounts = std::map<QByteArray, long>;

// What the action calls on paths under the folder in a run that fails nothing ("open:0:EIO"
// never fires but makes the library count): how often each function, and in which order.
struct Calls {
    CallCounts counts;
    QByteArrayList order;
    long operator[](const char* call) const { return counts.count(call) ? counts.at(call) : 0; }
};

inline Calls count_calls(const QString& folder, const std::function<void()>& action) {
    Faults counting(folder, "open:0:EIO");
    action();
    Calls calls;
    for (const char* call : MATRIX_CALLS)
        calls.counts[call] = fault_calls(call);
    calls.order = fault_trace();
    return calls;
}

// A save's temporary file, whatever its random part, and while it has no name yet (Qt makes it
// with O_TMPFILE where it can and links it under its name at the end).
inline QByteArray with_temporary(QByteArray line) {
    if (line.contains(".pellomar-save-") || line.endsWith(" (deleted)"))
        line = line.first(line.indexOf(' ') + 1) + "temporary";
    return line;
}

// Empty when the steps ("write temporary", "rename Work.txt", "fsync .") come in this order
// among the calls (others may come between); otherwise the first step missing and the calls.
inline QByteArray missing_step(const Calls& calls, const QByteArrayList& steps) {
    qsizetype next = 0;
    for (const QByteArray& step : steps) {
        while (next < calls.order.size() && with_temporary(calls.order[next]) != step)
            ++next;
        if (next == calls.order.size()) {
            QByteArrayList seen;
            for (const QByteArray& line : calls.order)
                seen << with_temporary(line);
            return "no \"" + step + "\" in its place among: " + seen.join(", ");
        }
        ++next;
    }
    return {};
}

// For the line of the order at index, which occurrence of its call it is (1 for the first).
inline long occurrence_at(const Calls& calls, qsizetype index) {
    const QByteArray call = calls.order[index].first(calls.order[index].indexOf(' ') + 1);
    long nth = 0;
    for (qsizetype i = 0; i <= index; ++i)
        nth += calls.order[i].startsWith(call) ? 1 : 0;
    return nth;
}

// True for the rows of the matrix ("fsync:3:EIO") that fail the sync of the folder after a
// save's rename: the folder's opening or its fsync.
inline bool fails_folder_sync(const Calls& calls, const QByteArray& rule) {
    qsizetype i = 0;
    while (i < calls.order.size() && !calls.order[i].startsWith("rename "))
        ++i;
    for (; i < calls.order.size(); ++i) {
        if (calls.order[i] == "open ." &&
            rule.startsWith("open:" + QByteArray::number(occurrence_at(calls, i)) + ':'))
            return true;
        if (calls.order[i] == "fsync .")
            return rule.startsWith("fsync:" + QByteArray::number(occurrence_at(calls, i)) + ':');
    }
    return false;
}

// True for the rows of the matrix ("unlink:1:EIO") that fail the removal of the version a
// log's save swapped out of its place: the save stands, and that version stays under the
// temporary name until the next save's clean-up.
inline bool fails_removal_of_replaced(const Calls& calls, const QByteArray& rule) {
    qsizetype i = 0;
    while (i < calls.order.size() && !calls.order[i].startsWith("rename "))
        ++i;
    for (; i < calls.order.size(); ++i) {
        if (calls.order[i].startsWith("unlink ") &&
            with_temporary(calls.order[i]) == "unlink temporary")
            return rule.startsWith("unlink:" + QByteArray::number(occurrence_at(calls, i)) + ':');
    }
    return false;
}

// The names without one left-over temporary file of a save, when there is one.
inline QStringList without_one_temporary(QStringList names) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (with_temporary(" " + names[i].toUtf8()) == " temporary") {
            names.removeAt(i);
            break;
        }
    }
    return names;
}

// The steps of every whole-file save of file_name, in order: the temporary file written and
// synced, renamed over the file, and the folder opened and synced so that the rename survives
// a power cut.
inline QByteArrayList save_steps(const QByteArray& file_name) {
    return {"write temporary", "fsync temporary", "rename " + file_name, "open .", "fsync ."};
}

// The first columns must be "rule" (QByteArray, "write:2:EIO") and "error" (int); more()
// adds the values of any further ones.
inline void add_matrix_rows(const Calls& calls, const char* prefix,
                            const std::function<void(QTestData&)>& more = {}) {
    for (const char* call : MATRIX_CALLS) {
        const long made = calls[call];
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
