#include "termination.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellomar {

namespace {

// Qt answers WM_QUERYENDSESSION itself, emitting commitDataRequest inside it. After
// WM_ENDSESSION it would call quit(), whose close request asks the exit question that nobody
// answers at a log-off and that a Restart Manager close does not expect: this filter takes
// WM_ENDSESSION first and ends the program itself.
class SessionEndFilter : public QObject, public QAbstractNativeEventFilter {
  public:
    SessionEndFilter(QObject* owner, std::function<void()> last_words)
        : QObject(owner), last_words_(std::move(last_words)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override {
        if (event_type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // wParam FALSE: another program cancelled the log-off; Pellomar goes on.
        if (msg->message != WM_ENDSESSION || msg->wParam == FALSE)
            return false;
        // Sent to each top-level window: the first one ends the program.
        if (!ended_) {
            ended_ = true;
            // Again: the session ran on while other programs answered the query.
            if (last_words_)
                last_words_();
            QCoreApplication::exit(0);
        }
        *result = 0;
        return true;
    }

  private:
    std::function<void()> last_words_;
    bool ended_ = false;
};

} // namespace

void catch_termination_signals() {}

void end_on_termination_signal(QObject* owner, std::function<void()> last_words) {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Direct, so the autosave is on disk before Windows hears the answer. Never asks and
        // never cancels: a log-off waits for no one.
        QObject::connect(
            application, &QGuiApplication::commitDataRequest, owner,
            [last_words](QSessionManager&) {
                if (last_words)
                    last_words();
            },
            Qt::DirectConnection);
    }
    new SessionEndFilter(owner, std::move(last_words));
}

void restart_after_update() {
    // Back after an update that closed it; not after a crash or a hang, where starting again
    // by itself would only repeat the fault.
    RegisterApplicationRestart(nullptr, RESTART_NO_CRASH | RESTART_NO_HANG);
}

} // namespace pellomar
