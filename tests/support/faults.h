// Failing file calls for tests run under the LD_PRELOAD fault library (FAULT_SHIM): rules in
// the library's own syntax ("write:1+:ENOSPC"), applied to paths under one folder while a
// Faults object lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <dlfcn.h>

namespace pellomar::test {

inline bool fault_library_loaded() {
    return dlsym(RTLD_DEFAULT, "pellomar_fault_hits") != nullptr;
}

// The number of calls made to fail since the rules last changed.
inline long fault_hits() {
    using Hits = long (*)();
    const auto hits = reinterpret_cast<Hits>(dlsym(RTLD_DEFAULT, "pellomar_fault_hits"));
    return hits ? hits() : -1;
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
