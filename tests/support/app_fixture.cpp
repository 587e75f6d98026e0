#include "support/app_fixture.h"

#include "app.h"
#include "storage.h"
#include "support/log_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace pellomar::test {

AppFixture::AppFixture() : saved_home_(qgetenv("HOME")), saved_appdata_(qgetenv("APPDATA")) {
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("APPDATA", QFile::encodeName(appdata_.path()));
}

AppFixture::~AppFixture() {
    // The application goes first, while its folders and the redirected variables are still in
    // place for anything it does on closing.
    app_.reset();
    qputenv("HOME", saved_home_);
    qputenv("APPDATA", saved_appdata_);
}

App& AppFixture::start() {
    // The fixture's home, not the environment's: Windows takes the home folder from the user's
    // profile whatever HOME says.
#ifdef Q_OS_WIN
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    const auto locations = storage_locations(
        home(), QDir(home()).filePath(QStringLiteral("Documents")), qEnvironmentVariable("APPDATA"),
        qEnvironmentVariable("XDG_CONFIG_HOME"), windows);
    Q_ASSERT(locations);
    Seams seams{time.clock(), time.scheduler(), desktop.desktop(), {}};
    // An empty result means that idle time cannot be measured here. Otherwise it is simulated time
    // since the last input: with last_input_ at 100 and the clock at 160, 60 seconds. It captures
    // this, so the fixture must stay where it is.
    seams.idle.input_idle_seconds = [this]() -> std::optional<double> {
        if (!idle_source)
            return std::nullopt;
        return time.monotonic_seconds() - last_input_;
    };
    app_ = start_up(std::move(seams), *locations);
    return *app_;
}

App& AppFixture::restart() {
    // The old application ends before the pending callbacks are dropped, so anything it schedules
    // while closing goes too and cannot fire in the new one. The folders stay, and the new one
    // starts on the stored data.
    app_.reset();
    time.drop_pending();
    return start();
}

QString AppFixture::log_folder() const {
    return QDir(home()).filePath(QStringLiteral("Documents/Pellomar/Pellomar_Logs"));
}

QString AppFixture::log_path(const QString& name) const {
    return QDir(log_folder()).filePath(name + QStringLiteral(".txt"));
}

void AppFixture::write_log(const QString& file_name, const QByteArray& bytes) const {
    // Makes the folder if needed, so a log can be planted before the first start.
    QDir().mkpath(log_folder());
    QFile file(QDir(log_folder()).filePath(file_name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + file.fileName()), __FILE__,
                     __LINE__);
}

QByteArray AppFixture::read_log(const QString& name) const {
    QFile file(log_path(name));
    // A marker instead of empty bytes, so a comparison tells a log that is not there from an empty
    // one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return as_written_here(file.readAll());
}

void AppFixture::type(QWidget* widget, const QString& text) {
    // QTest::keyClicks aborts on characters outside Latin-1; plain key events carry any text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units and must go in one event. For
        // "a" and an emoji, three units, i is 0 with length 1, then 1 with length 2; the added
        // length - 1 skips the second half.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

void AppFixture::click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace pellomar::test
