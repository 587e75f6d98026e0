/*
 * Keeps a text file of dated session lines per log and compares it with what the logs hold now.
 * Nothing stays in memory between calls: a function that changes the record reads all entries,
 * edits the list and saves the whole file again. Recording a line or a log change adds and removes
 * entries, and trimming drops the old ones. The search for vanished sessions only reads, and its
 * result for one log is what the restore plan takes; that plan writes nothing itself.
 */
#include "saved_here.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "log_changes.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "session_line.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace pellomar {

namespace {

// "{yyyy-MM-dd}\t{log name}\t{session line}": a tab is in no log name and no line the
// program writes.
struct Entry {
    QDate day;
    QString log_name;
    QByteArray line;
};

QString record_path(const QString& appdata_folder) {
    return QDir(appdata_folder).filePath(SAVED_HERE_FILE);
}

// Outside input: an entry that is not in the written form is dropped.
std::vector<Entry> read_entries(const QString& appdata_folder) {
    QByteArray bytes;
    if (!log_bytes::read_file_bytes_if_exists(record_path(appdata_folder), bytes))
        return {};
    std::vector<Entry> entries;
    log_bytes::LineCursor cursor(bytes.constData(), bytes.constData() + bytes.size());
    QByteArrayView text;
    while (cursor.next(text)) {
        // For "2026-12-22\tWork\t..." the tabs are at 10 and 15, so the name is the 15 - 10 - 1 =
        // 4 bytes between them. Tabs after the second stay in the line part.
        const qsizetype first = text.indexOf('\t');
        const qsizetype second = first < 0 ? -1 : text.indexOf('\t', first + 1);
        if (second < 0)
            continue;
        const QDate day = QDate::fromString(QString::fromLatin1(text.first(first)), Qt::ISODate);
        const QString name = QString::fromUtf8(text.sliced(first + 1, second - first - 1));
        const QByteArrayView line = text.sliced(second + 1);
        if (!day.isValid() || !validate_log_name(name) || !read_session_line(line))
            continue;
        // The views point into bytes, which ends with this call, so the entry takes its own copy
        // of the line.
        entries.push_back({day, name, line.toByteArray()});
    }
    return entries;
}

void write_entries(const QString& appdata_folder, const std::vector<Entry>& entries) {
    QByteArray bytes;
    for (const Entry& entry : entries) {
        bytes += entry.day.toString(Qt::ISODate).toLatin1() + '\t' + entry.log_name.toUtf8() +
                 '\t' + entry.line + '\n';
    }
    save_file_atomically(record_path(appdata_folder), bytes);
}

} // namespace

// A line already recorded for this log keeps its first day, and the file is not written again.
void record_saved_here(const QString& appdata_folder, const QString& log_name, QByteArrayView line,
                       QDate today) {
    std::vector<Entry> entries = read_entries(appdata_folder);
    const QByteArray trimmed = log_bytes::trimmed(line).toByteArray();
    for (const Entry& entry : entries) {
        if (entry.log_name == log_name && entry.line == trimmed)
            return;
    }
    entries.push_back({today, log_name, trimmed});
    write_entries(appdata_folder, entries);
}

// Only presence counts, not the number of copies: a line that goes from two copies to one stays
// recorded. An entry whose line was already missing before the change stays too, so it can still
// be found as vanished.
void record_log_change(const QString& appdata_folder, const LogChange& change, QDate today) {
    std::vector<Entry> entries = read_entries(appdata_folder);
    bool changed = false;
    for (const FileChange& file : change.files) {
        const QString name = log_name_of_file(file.path);
        const QHash<QByteArray, int> had = session_line_counts(file.before.value_or(QByteArray()));
        const QHash<QByteArray, int> has = session_line_counts(file.after.value_or(QByteArray()));
        const auto gone = std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.log_name == name && had.contains(e.line) && !has.contains(e.line);
        });
        // Must come before the erase, which invalidates gone.
        changed = changed || gone != entries.end();
        entries.erase(gone, entries.end());
        for (auto it = has.cbegin(); it != has.cend(); ++it) {
            const bool recorded = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
                return e.log_name == name && e.line == it.key();
            });
            if (had.contains(it.key()) || recorded)
                continue;
            entries.push_back({today, name, it.key()});
            changed = true;
        }
    }
    if (changed)
        write_entries(appdata_folder, entries);
}

// An entry 60 days old stays, one 61 days old goes. The save is made even when no entry is too
// old, because it also clears out the lines that read_entries skipped.
void trim_saved_here(const QString& appdata_folder, QDate today) {
    if (!QFileInfo::exists(record_path(appdata_folder)))
        return;
    std::vector<Entry> entries = read_entries(appdata_folder);
    std::erase_if(entries,
                  [&](const Entry& entry) { return entry.day.daysTo(today) > SAVED_HERE_DAYS; });
    write_entries(appdata_folder, entries);
}

namespace {

// The session lines the log of that name holds now, with its copies; nullopt when its name
// makes no path or it cannot be read.
std::optional<QHash<QByteArray, int>> held_lines(const QString& path, const QString& log_name,
                                                 const std::vector<LogVersions>& with_copies) {
    LogVersions log{path, {}};
    for (const LogVersions& with : with_copies) {
        if (log_name_of_file(with.path) == log_name)
            log = with;
    }
    try {
        // A log file that does not exist counts as holding no lines, so its recorded lines are all
        // reported; a failed read gives nullopt instead, and the log is left out.
        return session_line_counts(QFileInfo::exists(path) ? read_log_versions(log) : QByteArray());
    } catch (const LogStoreError&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<VanishedSessions> find_vanished_sessions(const QString& appdata_folder,
                                                     const QString& log_folder,
                                                     const std::vector<LogVersions>& with_copies) {
    std::vector<VanishedSessions> found;
    // Per log name: its place in found, or none when it is passed over.
    QHash<QString, std::optional<std::size_t>> place;
    QHash<QString, QHash<QByteArray, int>> held;
    for (const Entry& entry : read_entries(appdata_folder)) {
        if (!place.contains(entry.log_name)) {
            const std::optional<QString> path = log_file_for_name(log_folder, entry.log_name);
            std::optional<QHash<QByteArray, int>> lines =
                path ? held_lines(*path, entry.log_name, with_copies) : std::nullopt;
            // Taken before the push_back below, so found.size() is the index the new element will
            // get: 0 for the first readable log, 1 for the second. A log passed over is stored as
            // nullopt, so later entries of it do not read it again.
            place.insert(entry.log_name, lines ? std::optional(found.size()) : std::nullopt);
            if (lines) {
                held.insert(entry.log_name, *lines);
                found.push_back({entry.log_name, *path, {}});
            }
        }
        const std::optional<std::size_t> at = place.value(entry.log_name);
        if (at && !held[entry.log_name].contains(entry.line))
            found[*at].lines.push_back(entry.line);
    }
    // Only after the loop, since removing elements earlier would shift the indexes kept in place.
    std::erase_if(found, [](const VanishedSessions& log) { return log.lines.empty(); });
    return found;
}

// The log is read afresh here, and that content goes into the change as its before state. A
// missing log is planned as an empty one that receives the lines.
LogChange plan_restore(const VanishedSessions& vanished) {
    const FileContent before = current_content(vanished.path);
    return LogChange{{{vanished.path, before,
                       log_with_lines_added(before.value_or(QByteArray()), vanished.lines)}}};
}

} // namespace pellomar
