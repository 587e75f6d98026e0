/*
 * Turns a session record into UTF-8 lines and back, with the file as the only state shared between
 * calls. Writing builds the whole content in memory and hands it to the atomic save. Reading
 * splits and decodes the bytes first, then checks the four fields in order, so a record is
 * returned only when all of them pass; the first that fails throws.
 */
#include "autosave_file.h"

#include "atomic_save.h"
#include "block_reader.h"
#include "byte_text.h"
#include "duration_text.h"
#include "log_file.h"
#include "log_name.h"
#include "log_store_error.h"
#include "platform.h"
#include "session_line.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace pellomar {

namespace {

constexpr int AUTOSAVE_LINES = 4;
constexpr QByteArrayView NOTE_LINE_START = "Note: ";

bool is_valid_log_name(const QString& log_folder, const QString& name) {
    return !name.trimmed().isEmpty() &&
           session_log_name_fault(log_folder, name) == LogNameFault::none;
}

} // namespace

QByteArray autosave_content(const AutosaveRecord& record) {
    QByteArray out;
    for (const QString* line : {&record.log_name, &record.start, &record.stop, &record.duration}) {
        out.append(line->toUtf8());
        out.append(LINE_END);
    }
    // Tested after normalizing, so a note that comes out empty writes no fifth line.
    const QString note = normalized_note(record.note);
    if (!note.isEmpty()) {
        out.append(NOTE_LINE_START);
        out.append(note.toUtf8());
        out.append(LINE_END);
    }
    return out;
}

void write_autosave_file(const QString& path, const AutosaveRecord& record) {
    save_file_atomically(path, autosave_content(record));
}

AutosaveRecord read_autosave_file(const QString& path, const QString& log_folder) {
    QByteArray bytes;
    log_bytes::read_file_bytes(path, bytes);
    const QByteArrayView text = log_bytes::without_bom(bytes);

    // Stateless, so a character cut off at a line's end counts as an error there and is not
    // carried into the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringList lines;
    log_bytes::LineCursor cursor(text.data(), text.data() + text.size());
    QByteArrayView line;
    // The count is tested first: with the operands swapped, the fifth line would be consumed here
    // and the note lost.
    while (lines.size() < AUTOSAVE_LINES && cursor.next(line))
        lines.append(decoder.decode(line));
    // One check covers all the lines decoded above, since the error stays set; the note is decoded
    // separately below and cannot trip it.
    if (decoder.hasError())
        throw LogStoreError(QStringLiteral("Autosave file is not valid UTF-8"));
    QString note;
    // A note is the user's own words, not a path or a number: shown with replacement
    // characters rather than costing the session.
    if (cursor.next(line) && line.startsWith(NOTE_LINE_START))
        note = normalized_note(QString::fromUtf8(line.sliced(NOTE_LINE_START.size())));
    if (lines.size() < AUTOSAVE_LINES)
        throw LogStoreError(QStringLiteral("Autosave file has fewer than four lines"));
    if (!is_valid_log_name(log_folder, lines[0]))
        throw LogStoreError(QStringLiteral("Autosave file names no valid log"));
    if (!timestamp_order(lines[1].toUtf8()))
        throw LogStoreError(QStringLiteral("Autosave file holds no valid start time"));
    if (!timestamp_order(lines[2].toUtf8()))
        throw LogStoreError(QStringLiteral("Autosave file holds no valid stop time"));
    if (!is_written_duration(lines[3].toUtf8()))
        throw LogStoreError(QStringLiteral("Autosave file holds no valid duration"));
    // Too many days to read as a number is over the limit as well.
    const std::optional<qint64> seconds = parse_time_to_seconds(lines[3].toUtf8());
    // The limit itself passes: 366 * 86400 = 31622400 seconds is accepted, 31622401 is not.
    if (!seconds || *seconds > MAX_RECOVERED_SECONDS)
        throw LogStoreError(QStringLiteral("Autosave file holds a duration over 366 days"));
    return {lines[0], lines[1], lines[2], lines[3], note};
}

bool autosave_file_exists(const QString& path) {
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file would pass without the first test.
    return !info.isSymbolicLink() && info.isFile();
}

void remove_autosave_file(const QString& path) {
    QFile file(path);
    // With no regular file at the path this does nothing and does not throw.
    if (autosave_file_exists(path) && !file.remove())
        throw LogStoreError(QStringLiteral("Autosave file not removed: ") + file.errorString());
}

} // namespace pellomar
