// Claims the instance lock for the folder given as argument, says so on stdout, then waits to
// be killed: the stand-in for a Pellomar that dies without cleaning up. With "--no-raise" it
// answers no raise request, as a Pellomar that hangs.
#include "single_instance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    pellomar::InstanceGuard guard;
    if (pellomar::claim_single_instance(guard, QString::fromLocal8Bit(argv[1])) !=
        pellomar::InstanceClaim::claimed)
        return 1;
    if (argc < 3 || QByteArray(argv[2]) != "--no-raise")
        pellomar::listen_for_raise_requests(guard, QString::fromLocal8Bit(argv[1]), [] {});
    std::puts("claimed");
    std::fflush(stdout);
    return app.exec();
}
