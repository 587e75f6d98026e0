// The rewrite of a log file on any bytes. Its invariant is the oracle: every non-blank line that
// does not begin with "TOTAL:" survives, trimmed, in order, byte for byte, and exactly one total
// line follows, holding the total of the file as it stood, summed here once more by the rule.
#include "block_reader.h"
#include "fuzz_support.h"
#include "log_file.h"
#include "support/fresh_reading.h"
#include "support/reference_readers.h"

#include <cstdint>

using namespace pellomar;

namespace {

// Each line holding "TIME: ": the text after it, cut at the next "|", read strictly.
qint64 expected_total(const std::vector<QByteArray>& lines) {
    qint64 total = 0;
    for (const QByteArray& line : lines) {
        const qsizetype marker = line.indexOf("TIME: ");
        if (marker < 0)
            continue;
        QByteArray field = line.mid(marker + 6);
        if (const qsizetype bar = field.indexOf('|'); bar >= 0)
            field.truncate(bar);
        if (const auto seconds = parse_time_to_seconds(fuzz::trim(field)))
            total = fuzz::add_held(total, *seconds);
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString path;
    const QByteArray log =
        fuzz::write_scratch_log(data, size, log_bytes::LineBlockReader::BLOCK_SIZE, path);

    const std::vector<QByteArray> lines = fuzz::split_lines(log);
    const qint64 total = expected_total(lines);
    if (test::fresh_total(path) != total)
        fuzz::fail("the total of the log differs from the rule");
    std::vector<QByteArray> expected;
    for (const QByteArray& line : lines) {
        const QByteArray kept = fuzz::trim(line);
        if (!kept.isEmpty() && !kept.startsWith("TOTAL:"))
            expected.push_back(kept);
    }
    expected.push_back("TOTAL: " + format_total(total).toLatin1());

    test::write_total_to_file(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fuzz::fail("the rewritten file cannot be read");
    const QByteArray after = file.readAll();
#ifdef Q_OS_WIN
    const QByteArray line_end = "\r\n";
#else
    const QByteArray line_end = "\n";
#endif
    QByteArray wanted;
    for (const QByteArray& line : expected)
        wanted += line + line_end;
    if (after != wanted)
        fuzz::fail("the rewrite broke its invariant", after.right(400));
    return 0;
}
