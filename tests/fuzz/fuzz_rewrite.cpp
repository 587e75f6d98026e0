// The rewrite of a log file on any bytes. Its invariant is the oracle: every non-blank line that
// does not begin with "TOTAL:" survives, trimmed, in order, byte for byte, and exactly one total
// line follows, holding the total of the file as it stood.
#include "fuzz_support.h"
#include "logstore/log_file.h"

#include <cstdint>

using namespace pellomar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::scratch_folder() + QStringLiteral("/Work.txt");
    fuzz::write_scratch(path, reinterpret_cast<const char*>(data), size);
    const qint64 total = calculate_total(path);

    std::vector<QByteArray> expected;
    for (const QByteArray& line :
         fuzz::split_lines({reinterpret_cast<const char*>(data), qsizetype(size)})) {
        const QByteArray kept = fuzz::trim(line);
        if (!kept.isEmpty() && !kept.startsWith("TOTAL:"))
            expected.push_back(kept);
    }
    expected.push_back("TOTAL: " + format_time(double(total)).toLatin1());

    write_total_to_file(path);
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
        fuzz::fail("the rewrite broke its invariant", after);
    return 0;
}
