// The C runtime's text mode would turn every LF into CR LF, a CSV's own CR LF into CR CR LF, and
// a console shows UTF-8 bytes in its code page. So both outputs are binary, the line ends are
// made here, and a console is given characters.
#include "console.h"
#include "platform.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace pellomar {

namespace {

constexpr QChar BYTE_ORDER_MARK(0xFEFF);

std::FILE* file_of(Output output) {
    static const bool binary = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    Q_UNUSED(binary);
    return output == Output::standard ? stdout : stderr;
}

// The console behind an output, or nothing for a file or a pipe.
HANDLE console_of(Output output) {
    const HANDLE handle =
        GetStdHandle(output == Output::standard ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode) ? handle
                                                                                     : nullptr;
}

void write_to_console(HANDLE console, QStringView text) {
    // A spreadsheet's byte order mark means nothing on a screen.
    if (text.startsWith(BYTE_ORDER_MARK))
        text = text.mid(1);
    // Consoles refuse very long writes; a piece at a time, never splitting a surrogate pair.
    constexpr qsizetype PIECE = 8192;
    while (!text.isEmpty()) {
        qsizetype length = std::min(PIECE, text.size());
        if (length < text.size() && text[length - 1].isHighSurrogate())
            --length;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.utf16(), DWORD(length), &written, nullptr) || written == 0)
            return;
        text = text.mid(qsizetype(written));
    }
}

} // namespace

void write_bytes(Output output, QByteArrayView bytes) {
    if (const HANDLE console = console_of(output)) {
        std::fflush(file_of(output));
        write_to_console(console, QString::fromUtf8(bytes));
        return;
    }
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), file_of(output));
}

void write_text_bytes(Output output, QByteArrayView text) {
    QByteArray lines = text.toByteArray();
    lines.replace('\n', QByteArray(LINE_END.data(), LINE_END.size()));
    write_bytes(output, lines);
}

void write_text(Output output, QStringView text) {
    QString lines = text.toString();
    lines.replace(QLatin1Char('\n'), QString::fromLatin1(LINE_END));
    write_bytes(output, lines.toUtf8());
}

} // namespace pellomar
