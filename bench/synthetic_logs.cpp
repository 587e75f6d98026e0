/*
 * Fills a folder with session logs that come out the same for the same seed and shape. Each log is
 * built in memory, session by session with a few odd lines mixed in, closed by a TOTAL line and
 * written in one go. Stamps are worked out from epoch seconds by arithmetic alone, so the local
 * time zone has no part in them.
 */
#include "synthetic_logs.h"

#include "log_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <random>

namespace pellomar::bench {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(long long z, int& y, int& m, int& d) {
    // Counts from 0000-03-01 instead: with years starting in March, the leap day comes last. An
    // era is 400 years, or 146097 days. Day 0 becomes 719468: era 4, year 369 in it, day 306,
    // month index 10, hence 1 January 1970.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// For example, 1640995200 is day 18993 with 0 seconds left, written 01-01-22 00:00:00.
void append_stamp(QByteArray& out, long long epoch) {
    int y, m, d;
    civil_from_days(epoch / 86400, y, m, d);
    const long long s = epoch % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02lld:%02lld:%02lld", d, m, y % 100, s / 3600,
                  s % 3600 / 60, s % 60);
    out.append(text);
}

} // namespace

long long write_synthetic_folder(const QString& folder, FolderShape shape, unsigned seed) {
    QDir().mkpath(folder);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 999);
    const long long first = 1640995200; // 2022-01-01
    const long long span = 3LL * 365 * 86400;
    long long sessions = 0;
    for (int log = 0; log < shape.logs; ++log) {
        QByteArray bytes;
        bytes.reserve(qsizetype(shape.sessions_per_log) * 64);
        const long long step = span / shape.sessions_per_log;
        // At most half a step, so that starts never run backwards: 5000 sessions give a step of
        // 18921 seconds and a jitter of up to 9460.
        std::uniform_int_distribution<long long> jitter(0, step / 2);
        std::uniform_int_distribution<long long> length(60, 4 * 3600);
        long long total = 0;
        for (int i = 0; i < shape.sessions_per_log; ++i) {
            const long long start = first + i * step + jitter(random);
            // Drawn out of 1000, not 100: kinds 0 to 4, half a percent, last longer than a day.
            const int kind = percent(random);
            const long long seconds = kind < 5 ? 86400 + length(random) : length(random);
            QByteArray line;
            append_stamp(line, start);
            line.append(" | ");
            append_stamp(line, start + seconds);
            line.append(" | TIME: ");
            line.append(format_time(double(seconds)).toLatin1());
            if (kind >= 5 && kind < 25)
                line.append(" | Recovered session");
            if (kind >= 25 && kind < 30)
                line = "x | y | TIME: abc"; // unreadable duration: a session, never shown
            bytes.append(line).append('\n');
            total += seconds;
            ++sessions;
            // These extra lines follow a session's own line and are left out of the returned
            // count.
            if (kind >= 30 && kind < 40)
                bytes.append("Notes typed by hand: talked about the plan, TODO follow up\n");
            if (kind >= 40 && kind < 44)
                bytes.append("05-03-25 14:07:09 | broken line without a duration\n");
        }
        bytes.append("TOTAL: ").append(format_time(double(total)).toLatin1()).append('\n');
        // Log 0 becomes "Project 000.txt"; pellomar_bench.cpp opens logs by such names.
        QFile file(QDir(folder).filePath(
            QStringLiteral("Project %1.txt").arg(log, 3, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark folder: %s", qPrintable(file.errorString()));
    }
    return sessions;
}

QString sample_session_line() {
    return session_line(QStringLiteral("20-12-26 09:00:00"), QStringLiteral("20-12-26 10:30:00"),
                        QStringLiteral("01:30:00"));
}

} // namespace pellomar::bench
