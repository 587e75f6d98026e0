// The table entry reader on any log file: no crash, no undefined behaviour; every entry comes
// from a line holding "TIME:" and "|", shows a normalised duration and trimmed stamps, and a
// load of the log is ordered and cut.
#include "fuzz_support.h"
#include "logstore/log_file.h"
#include "logstore/log_scan.h"

#include <cstdint>

using namespace pellomar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::scratch_folder() + QStringLiteral("/Work.txt");
    fuzz::write_scratch(path, reinterpret_cast<const char*>(data), size);

    std::size_t candidates = 0;
    for (const QByteArray& line :
         fuzz::split_lines({reinterpret_cast<const char*>(data), qsizetype(size)}))
        candidates += line.contains("TIME:") && line.contains('|');
    const std::vector<TableEntry> entries = read_log_entries(path, QStringLiteral("Work"));
    if (entries.size() > candidates)
        fuzz::fail("more entries than session lines");
    for (const TableEntry& e : entries) {
        const auto seconds = parse_time_to_seconds(e.duration.toLatin1());
        if (!seconds || format_time(double(*seconds)) != e.duration)
            fuzz::fail("a duration is not normalised", e.duration.toUtf8());
        for (const QString& stamp : {e.start, e.stop}) {
            const QByteArray bytes = stamp.toUtf8();
            // The end only: decoding drops a byte-order mark at the start of a stamp.
            if (!bytes.isEmpty() && fuzz::blank(bytes.back()))
                fuzz::fail("a stamp is not trimmed", bytes);
            if (bytes.contains('\n') || bytes.contains('\r') || bytes.contains('|'))
                fuzz::fail("a stamp holds a line end or a bar", bytes);
        }
    }

    const std::vector<TableEntry> loaded = load_table_entries(fuzz::scratch_folder(), "Work");
    if (loaded.size() != std::min<std::size_t>(entries.size(), MAX_TABLE_ROWS))
        fuzz::fail("the load lost or invented entries");
    // Ties are broken on the file's bytes; only valid UTF-8 shows those bytes as they are.
    std::vector<TableEntry> reordered = loaded;
    order_entries(reordered);
    if (QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)).isValidUtf8() &&
        reordered != loaded)
        fuzz::fail("the load is not in table order");
    return 0;
}
