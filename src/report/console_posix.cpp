/*
 * Writes both outputs through the C streams stdout and stderr. The system's line end is already
 * LF, so text needs only its UTF-8 form and takes the same path as bytes.
 */
#include "console.h"

#include <QString>
#include <cstdio>

namespace pellomar {

namespace {

std::FILE* file_of(Output output) {
    return output == Output::standard ? stdout : stderr;
}

} // namespace

void write_bytes(Output output, QByteArrayView bytes) {
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), file_of(output));
}

void write_text_bytes(Output output, QByteArrayView text) {
    write_bytes(output, text);
}

void write_text(Output output, QStringView text) {
    write_bytes(output, text.toUtf8());
}

} // namespace pellomar
