// zendrel-sample: writes the synthetic example data set (two references, a target of
// known valence, a blank and 2-D images with a known valence pattern) into a folder.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "sampledata.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    int nx = 32;
    int ny = 32;
    QString dir;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "-h" || a == "--help") {
            QTextStream(stdout) << "Usage: zendrel-sample [--size NX NY] FOLDER\n"
                                   "Writes the example spectra and 2-D images into FOLDER (created when missing).\n";
            return 0;
        }
        if (a == "--size" && i + 2 < args.size()) {
            bool okX = false, okY = false;
            nx = args[i + 1].toInt(&okX);
            ny = args[i + 2].toInt(&okY);
            if (!okX || !okY || nx < 1 || ny < 1) {
                err << "zendrel-sample: --size needs two whole numbers of at least 1\n";
                return 1;
            }
            i += 2;
        } else if (dir.isEmpty() && !a.startsWith('-')) {
            dir = a;
        } else {
            err << "zendrel-sample: unexpected argument " << a << "\nUsage: zendrel-sample [--size NX NY] FOLDER\n";
            return 1;
        }
    }
    if (dir.isEmpty()) {
        err << "Usage: zendrel-sample [--size NX NY] FOLDER\n";
        return 1;
    }
    if (!QDir().mkpath(dir)) {
        err << "zendrel-sample: cannot make the folder " << dir << '\n';
        return 2;
    }
    QString failed;
    if (!SampleData::write(dir, nx, ny, &failed)) {
        err << "zendrel-sample: cannot write " << failed << '\n';
        return 2;
    }
    for (const QString &name : SampleData::fileNames())
        QTextStream(stdout) << QDir(dir).filePath(name) << '\n';
    return 0;
}
