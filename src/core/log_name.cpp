#include "log_name.h"

#include "log_file.h"

#include <array>

namespace pellomar {

namespace {

// A name Windows maps to a device whatever the folder: "NUL.txt" would swallow every write.
// Windows also ignores blanks before the dot ("NUL .txt"), which START's trimming can leave
// ("NUL ." is the name "NUL ").
bool is_windows_device_name(const QString& name) {
    QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    static const std::array<QLatin1StringView, 4> plain = {
        QLatin1StringView("CON"), QLatin1StringView("PRN"), QLatin1StringView("AUX"),
        QLatin1StringView("NUL")};
    for (const auto& device : plain) {
        if (stem == device)
            return true;
    }
    if (stem.size() == 4 &&
        (stem.startsWith(QLatin1StringView("COM")) || stem.startsWith(QLatin1StringView("LPT")))) {
        const QChar digit = stem.at(3);
        return digit >= QLatin1Char('1') && digit <= QLatin1Char('9');
    }
    return false;
}

// Where a file name is bytes (at most 255 of them), the log file and the temporary file its
// save makes ("{name}.txt.XXXXXX") must both fit: 61 four-byte emoji do, 75 do not. Windows
// counts UTF-16 units, which 75 characters never exceed.
bool fits_a_file_name(const QString& name) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return true;
#else
    constexpr qsizetype MAX_FILE_NAME_BYTES = 255;
    constexpr qsizetype SAVE_SUFFIX_BYTES = 11; // ".txt.XXXXXX"
    return name.toUtf8().size() + SAVE_SUFFIX_BYTES <= MAX_FILE_NAME_BYTES;
#endif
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
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char('.'))
        --end;
    name.truncate(end);
    return name;
}

bool validate_log_name(const QString& name) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return false;
    }
    return !is_windows_device_name(name) && fits_a_file_name(name);
}

qsizetype code_point_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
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
