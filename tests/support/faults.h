// Failing file calls for tests run under the LD_PRELOAD fault library (FAULT_SHIM): rules in
// the library's own syntax ("write:1+:ENOSPC"), applied to paths under one folder while a
// Faults object lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#ifndef Q_OS_WIN
#include <dlfcn.h>
#endif

namespace pellomar::test {

// Never on Windows, where there is no LD_PRELOAD: the rules are then set and nothing fails.
inline bool fault_library_loaded() {
#ifdef Q_OS_WIN
    return false;
#else
    return dlsym(RTLD_DEFAULT, "pellomar_fault_hits") != nullptr;
#endif
}

// The number of calls made to fail since the rules last changed.
inline long fault_hits() {
#ifdef Q_OS_WIN
    return -1;
#else
    using Hits = long (*)();
    const auto hits = reinterpret_cast<Hits>(dlsym(RTLD_DEFAULT, "pellomar_fault_hits"));
    return hits ? hits() : -1;
#endif
}

struct Faults {
    Faults(const QString& folder, const QByteArray& rules) {
        qputenv("PELLOMAR_FAULT_DIR", folder.toUtf8());
        qputenv("PELLOMAR_FAULTS", rules);
    }
    ~Faults() {
        qunsetenv("PELLOMAR_FAULTS");
        qunsetenv("PELLOMAR_FAULT_DIR");
    }
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;
};

} // namespace pellomar::test
