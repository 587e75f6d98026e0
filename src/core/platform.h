// The few rules that differ between Windows and the other systems where the code around them is
// shared. Code that only one system has lives in the *_win.cpp and *_posix.cpp files instead.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace pellomar {

#ifdef Q_OS_WIN
inline constexpr bool ON_WINDOWS = true;
#else
inline constexpr bool ON_WINDOWS = false;
#endif

// The line end of every file the program writes: what the system's own editors write.
inline constexpr QByteArrayView LINE_END =
    ON_WINDOWS ? QByteArrayView("\r\n") : QByteArrayView("\n");

// How the file system compares names: Windows ignores letter case, Linux does not.
inline constexpr Qt::CaseSensitivity FILE_NAME_CASE =
    ON_WINDOWS ? Qt::CaseInsensitive : Qt::CaseSensitive;

} // namespace pellomar
