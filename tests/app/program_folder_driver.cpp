// Prints the program folder as the program sees it, for the test that starts it through links.
#include "app/program_folder.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::printf("%s\n", qUtf8Printable(pellomar::program_folder()));
    return 0;
}
