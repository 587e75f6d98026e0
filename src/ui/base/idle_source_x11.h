// The X server's half of the idle time on Linux, built with idle_source_posix.cpp only.
#pragma once

#include "idle_source.h"

#include <QByteArray>

namespace pellomar {

// The idle time of the X server on `display` (":1"), through a connection of its own; unset
// when the server cannot be reached or has no screen saver extension.
IdleReader x11_idle_source(const QByteArray& display);

} // namespace pellomar
