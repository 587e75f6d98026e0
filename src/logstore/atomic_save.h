// Whole-file replacement that never leaves a half-written file: a temporary file in the same
// folder, every byte checked, synced to disk, then renamed over the old one.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pellomar {

// On any failure the old file (or its absence) is left exactly as it was and LogStoreError
// carries the system's reason. On Windows a refused rename (a scanner or sync client holding
// the file for a moment) is retried a few times, the whole write redone each time.
void save_file_atomically(const QString& path, QByteArrayView content);

} // namespace pellomar
