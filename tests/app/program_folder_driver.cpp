// Prints the folder the program takes for its own, the one README.txt is looked up in, for the
// test that starts it through links and under another argv[0].
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::printf("%s\n", qUtf8Printable(QCoreApplication::applicationDirPath()));
    return 0;
}
