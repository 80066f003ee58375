// Replays a fuzz target's corpus as an ordinary program: every file of the folders (or
// files) named on the command line, then the generated large inputs. Built with the
// project's own compiler, it runs among the tests, under the sanitizers in their build.
#include "fuzzinput.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

bool replayFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Named first, so that a crash report says which file it was.
    std::fprintf(stderr, "%s\n", qPrintable(QFileInfo(path).fileName()));
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    FuzzInput::silenceQt();
    int count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            QStringList files;
            QDirIterator it(arg, QDir::Files | QDir::Hidden);
            while (it.hasNext())
                files.append(it.next());
            files.sort();
            if (files.isEmpty()) {
                std::fprintf(stderr, "no corpus in %s\n", qPrintable(arg));
                ok = false;
            }
            for (const QString &f : qAsConst(files)) {
                ok = replayFile(f) && ok;
                ++count;
            }
        } else {
            ok = replayFile(arg) && ok;
            ++count;
        }
    }
    std::fprintf(stderr, "generated inputs\n");
    count += FuzzInput::runGenerated();
    std::printf("%d inputs replayed\n", count);
    return ok ? 0 : 1;
}
