// Writes a generated log folder for measuring the program from outside:
//   synthetic_history FOLDER LOGS SESSIONS_PER_LOG
// The logs are given a day-old modification time, as logs read at start-up usually have.
#include "synthetic_logs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: synthetic_history FOLDER LOGS SESSIONS_PER_LOG\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const long long sessions = pellomar::bench::write_synthetic_folder(
        folder, {std::atoi(argv[2]), std::atoi(argv[3])}, 1);
    const QDateTime day_old = QDateTime::currentDateTime().addDays(-1);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(day_old, QFileDevice::FileModificationTime)) {
            std::fprintf(stderr, "cannot age %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    std::printf("%lld\n", sessions);
    return 0;
}
