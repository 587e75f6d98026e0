/*
 * Turns typed text into log names and decides which names may become files in the log folder. The
 * checks come in layers: the character test guards each path built here, the device and length
 * tests add to it for a name's file, and the code point limit applies only to logs not yet there.
 * A session's name takes the character test, then a look in the folder, and meets the stricter
 * layers only when no such log is found. An empty name passes them all, so callers must deal with
 * it themselves.
 */
#include "log_name.h"

#include "folder_entries.h"
#include "log_file.h"
#include "platform.h"

#include <QFileInfo>
#include <array>

namespace pellomar {

namespace {

// A name Windows maps to a device whatever the folder: "NUL.txt" would swallow every write.
// Windows also ignores blanks before the dot ("NUL .txt"), which START's trimming can leave
// ("NUL ." is the name "NUL ").
bool is_windows_device_name(const QString& name) {
    // Only the part before the first dot counts: "nul.old.txt" gives "NUL" and is reserved, while
    // "my.nul" gives "MY" and is not.
    QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    static const std::array<QLatin1StringView, 6> plain = {
        QLatin1StringView("CON"), QLatin1StringView("PRN"),    QLatin1StringView("AUX"),
        QLatin1StringView("NUL"), QLatin1StringView("CONIN$"), QLatin1StringView("CONOUT$")};
    for (const auto& device : plain) {
        if (stem == device)
            return true;
    }
    // The size test comes first, so that at(3) below is in range; it also lets "COM10" through as
    // an ordinary name.
    if (stem.size() != 4 ||
        !(stem.startsWith(QLatin1StringView("COM")) || stem.startsWith(QLatin1StringView("LPT"))))
        return false;
    // The superscript digits count as port numbers too.
    const char16_t digit = stem.at(3).unicode();
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

bool has_refused_character(const QString& name) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return true;
    }
    return false;
}

// The log file's name must fit; the save's temporary name is cut to fit by the save itself.
bool fits_a_file_name(const QString& name) {
    constexpr qsizetype MAX_FILE_NAME = 255;
    // The ending counts too, which leaves the name itself 251 of the 255 units.
    const QString file_name = name + QLatin1String(".txt");
    // Windows counts UTF-16 units, Linux bytes.
    return (ON_WINDOWS ? file_name.size() : file_name.toUtf8().size()) <= MAX_FILE_NAME;
}

} // namespace

QString typed_log_name(const QString& entry_text) {
    return entry_text.trimmed();
}

std::optional<QString> log_file_for_name(const QString& log_folder, const QString& name) {
    if (!validate_log_name(name))
        return std::nullopt;
    return log_file_path(log_folder, name);
}

QString start_log_name(const QString& entry_text) {
    QString name = entry_text.trimmed();
    // Blanks are not trimmed again after the dots go: "a ." ends as "a " and "..." as an empty
    // name.
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char('.'))
        --end;
    name.truncate(end);
    return name;
}

LogNameFault log_name_fault(const QString& name) {
    if (has_refused_character(name))
        return LogNameFault::invalid_characters;
    if (is_windows_device_name(name))
        return LogNameFault::reserved;
    if (!fits_a_file_name(name))
        return LogNameFault::too_long;
    return LogNameFault::none;
}

bool validate_log_name(const QString& name) {
    return !has_refused_character(name);
}

LogNameFault new_log_name_fault(const QString& name) {
    const LogNameFault fault = log_name_fault(name);
    // Both limits are needed: 80 ASCII letters fit a file name but exceed 75 code points, while 70
    // emoji of four bytes stay below 75 yet need 284 bytes with the ending.
    if (fault == LogNameFault::none && !within_log_name_limit(name))
        return LogNameFault::too_long;
    return fault;
}

bool log_file_exists(const QString& log_folder, const QString& name) {
    if (!validate_log_name(name))
        return false;
    if (!is_windows_device_name(name))
        return QFileInfo(log_file_path(log_folder, name)).isFile();
    const QString file_name = name + QLatin1String(".txt");
    QStringList found;
    QString reason;
    regular_file_names(
        log_folder,
        [&](const QString& listed) { return listed.compare(file_name, FILE_NAME_CASE) == 0; },
        found, reason);
    return !found.isEmpty();
}

LogNameFault session_log_name_fault(const QString& log_folder, const QString& name) {
    if (!validate_log_name(name))
        return LogNameFault::invalid_characters;
    return log_file_exists(log_folder, name) ? LogNameFault::none : new_log_name_fault(name);
}

qsizetype code_point_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once; a lone surrogate, also one at the very end, counts as one
        // by itself.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool within_log_name_limit(const QString& text) {
    return code_point_count(text) <= MAX_LOG_NAME_LENGTH;
}

} // namespace pellomar
