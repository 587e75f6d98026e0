#include <cstdio>

int main() {
    std::puts("Pellomar is built; its main window is not built yet.");
    return 0;
}
