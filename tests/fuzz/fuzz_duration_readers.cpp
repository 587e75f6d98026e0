// The two duration readers on any bytes: no crash, no undefined behaviour, and every duration
// they accept that format_time can write reads back as itself.
#include "fuzz_support.h"
#include "log_file.h"

#include <cstdint>

using namespace pellomar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto strict = parse_time_to_seconds(text);
    const auto lenient = parse_time(text);
    // With a ":" the lenient reader is the strict one.
    if (text.indexOf(':') >= 0 && strict != lenient)
        fuzz::fail("the readers disagree on a clock text", text);
    for (const auto& seconds : {strict, lenient}) {
        if (!seconds || *seconds < 0 || *seconds > (qint64(1) << 53))
            continue;
        const QByteArray written = format_time(double(*seconds)).toLatin1();
        if (parse_time_to_seconds(written) != seconds)
            fuzz::fail("a formatted duration does not read back", written);
        if (parse_time(written) != seconds)
            fuzz::fail("a formatted duration does not read back leniently", written);
    }
    return 0;
}
