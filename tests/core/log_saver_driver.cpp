// Appends count session lines, each marked with the tag and its number, to the log given: one
// of two Pellomars saving to one log folder at once. Exits with 1 at the first failed save.
#include "log_file.h"
#include "log_store_error.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString& path = args[1];
    const QString& tag = args[2];
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        try {
            pellomar::append_session_line(
                path,
                QStringLiteral("05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01 | %1 %2")
                    .arg(tag)
                    .arg(i));
        } catch (const pellomar::LogStoreError& error) {
            std::fprintf(stderr, "save %d failed: %s\n", i, qPrintable(error.reason()));
            return 1;
        }
    }
    return 0;
}
