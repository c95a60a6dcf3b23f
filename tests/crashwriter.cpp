// The crash test's writer: saves one file over and over, alternating between two known
// contents, until it is killed. Prints the number of each save it completed.
//   crashwriter grid|settings <file>
#include "crashcontent.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "grid") != 0 && std::strcmp(argv[1], "settings") != 0)) {
        std::fprintf(stderr, "usage: crashwriter grid|settings <file>\n");
        return 2;
    }
    const bool grid = std::strcmp(argv[1], "grid") == 0;
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QList<GridRow> grids[2] = {crashcontent::Grid(0), crashcontent::Grid(1)};
    for (long save = 1;; ++save) {
        const int variant = int(save % 2);
        if (grid)
            SaveGridFile(file, grids[variant]);
        else
            crashcontent::WriteSettings(file, variant);
        std::printf("%ld\n", save);
        std::fflush(stdout);
    }
}
