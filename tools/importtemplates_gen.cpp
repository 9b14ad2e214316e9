// Writes the import template workbooks into <program folder>/导入模板 at build time.
#include "core/importtemplates.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: importtemplates_gen PROGRAM_FOLDER\n");
        return 2;
    }
    QString error;
    if (!ImportTemplates::write(QDir(QString::fromLocal8Bit(argv[1])).filePath(ImportTemplates::kFolder), &error)) {
        std::fprintf(stderr, "importtemplates_gen: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
