// Claims the instance locks for the APPDATA folder given as first argument (and the log folder
// given as second, if any), says so on stdout, then waits to be killed: the stand-in for a
// Pellomar that dies without cleaning up. With "--no-raise" it answers no raise request, as a
// Pellomar that hangs.
#include "single_instance.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList folders = app.arguments().mid(1);
    const bool answer = !folders.removeAll(QStringLiteral("--no-raise"));
    if (folders.isEmpty())
        return 2;
    pellomar::InstanceGuard guard;
    if (pellomar::claim_single_instance(guard, folders.value(0), folders.value(1)) !=
        pellomar::InstanceClaim::claimed)
        return 1;
    if (answer)
        pellomar::listen_for_raise_requests(guard, [] {});
    std::puts("claimed");
    std::fflush(stdout);
    return app.exec();
}
