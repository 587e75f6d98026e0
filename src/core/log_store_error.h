// The one failure type of the log store: a short human reason ("Permission denied",
// "No space left on device") that callers put on the status line as it stands.
#pragma once

#include <QString>
#include <stdexcept>

namespace pellomar {

class LogStoreError : public std::runtime_error {
  public:
    explicit LogStoreError(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const noexcept { return reason_; }

  private:
    QString reason_;
};

} // namespace pellomar
