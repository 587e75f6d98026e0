// Prints the folder View Readme looks for README.txt in, for the test that starts this through
// links and under another argv[0].
#include "help_windows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::printf("%s\n", qUtf8Printable(QFileInfo(pellomar::readme_path()).path()));
    return 0;
}
