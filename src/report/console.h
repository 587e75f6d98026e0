// The command's two outputs. Text goes out in the system's line ends: as UTF-8 into a file or a
// pipe, and to a Windows console as characters, which it shows whatever its code page. Bytes
// made for a file (CSV) go out exactly as they are, never given a second CR.
#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace pellomar {

enum class Output { standard, error };

void write_text(Output output, QStringView text);
// Text already in UTF-8 with LF line ends, whole lines at a time.
void write_text_bytes(Output output, QByteArrayView text);
void write_bytes(Output output, QByteArrayView bytes);

} // namespace pellomar
