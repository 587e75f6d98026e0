// The table entry reader on any log file, against the reading rules written out once more here:
// a line counts if it holds "TIME:" and "|"; start and stop are its first two pieces, trimmed;
// the duration follows the third piece's first "TIME:", up to a second one, read leniently and
// shown normalised. A load of the log is the same entries, ordered and cut.
#include "block_reader.h"
#include "fuzz_support.h"
#include "log_file.h"
#include "log_scan.h"
#include "support/reference_readers.h"

#include <cstdint>

using namespace pellomar;
using pellomar::test::order_entries;
using pellomar::test::read_log_entries;

namespace {

std::vector<TableEntry> expected_entries(const QByteArray& log) {
    std::vector<TableEntry> entries;
    for (const QByteArray& line : fuzz::split_lines(log)) {
        if (!line.contains("TIME:") || !line.contains('|'))
            continue;
        const QList<QByteArray> pieces = line.split('|');
        if (pieces.size() < 3)
            continue;
        const QByteArray& third = pieces[2];
        const qsizetype marker = third.indexOf("TIME:");
        if (marker < 0)
            continue;
        QByteArray field = third.mid(marker + 5);
        if (const qsizetype again = field.indexOf("TIME:"); again >= 0)
            field.truncate(again);
        const auto seconds = parse_time(fuzz::trim(field));
        if (!seconds)
            continue;
        entries.push_back({QStringLiteral("Work"), QString::fromUtf8(fuzz::trim(pieces[0])),
                           QString::fromUtf8(fuzz::trim(pieces[1])),
                           format_time(double(*seconds))});
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString path;
    const QByteArray log =
        fuzz::write_scratch_log(data, size, log_bytes::LineBlockReader::BLOCK_SIZE, path);

    const std::vector<TableEntry> expected = expected_entries(log);
    const std::vector<TableEntry> entries = read_log_entries(path, QStringLiteral("Work"));
    if (entries != expected)
        fuzz::fail("the entries differ from the reading rules");
    for (const TableEntry& e : entries) {
        const auto seconds = parse_time_to_seconds(e.duration.toLatin1());
        if (!seconds || format_time(double(*seconds)) != e.duration)
            fuzz::fail("a duration is not normalised", e.duration.toUtf8());
    }

    const std::vector<TableEntry> loaded = load_table_entries(fuzz::scratch_folder(), "Work");
    if (loaded.size() != std::min<std::size_t>(entries.size(), 500))
        fuzz::fail("the load lost or invented entries");
    // Ties are broken on the file's bytes; only valid UTF-8 without a byte-order mark (which
    // decoding drops at the start of a text) shows those bytes as they are.
    std::vector<TableEntry> reordered = loaded;
    order_entries(reordered);
    if (QByteArrayView(log).isValidUtf8() && !log.contains("\xEF\xBB\xBF") && reordered != loaded)
        fuzz::fail("the load is not in table order");
    return 0;
}
