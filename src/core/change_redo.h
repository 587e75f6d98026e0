// A planned change of a log redone on another version of it: a sync tool put a version in
// place after the change was planned from the bytes before it. The lines the change took away
// go from the new version, the lines it brought come in at their places, so every line that
// arrived stays and the change still holds.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pellomar {

// current with the change from before to after made on it: each line that after holds less
// often than before (trimmed; total lines aside) removed from current as often, each line it
// holds more often added at its place by start unless current holds it that often already;
// every other line of current byte for byte, and a fresh total line.
QByteArray redone_on(QByteArrayView before, QByteArrayView after, QByteArrayView current);

} // namespace pellomar
