// Appends one session line to the log named on the command line, again and again, until it is
// ended from outside. Before each append it writes "s" to stdout, so the test knows a save began.
#include "log_file.h"
#include "log_store_error.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString line = QStringLiteral("05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01");
    for (;;) {
        std::fputs("s", stdout);
        std::fflush(stdout);
        try {
            pellomar::append_session_line(path, line);
            pellomar::set_log_read_only(path);
        } catch (const pellomar::LogStoreError&) {
            return 3;
        }
    }
}
