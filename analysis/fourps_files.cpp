// The result files of the valence map: the map file and its two histogram files.
#include "fourps.h"

#include <QFileInfo>
#include <QMessageBox>

#include "afileselect.h"
#include "histgram.h"
#include "mapfile.h"

void FourPs::write()
{
    const QString path = SaveFSelect->FileName->text();
    // An empty path would put the histogram files, named "_HGAlpha." and so on, into
    // whatever the working folder is.
    if (path.isEmpty()) {
        showMessage(tr("Can't open the file [%1]").arg(path));
        return;
    }
    const QFileInfo info(path);
    if (info.exists() && askBeforeOverwrite) {
        const auto answer = QMessageBox::warning(this, tr("Over Write"),
                                                 tr("The file %1 is already there.").arg(info.fileName()),
                                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return;
    }
    if (!MapFile::write(path, mapHeader, mapNx, mapNy, mapPoints, Valence1->text().toDouble(),
                        Valence2->text().toDouble()))
        showMessage(tr("Can't open the file [%1]").arg(path));
    for (const auto &[hist, tag] : {std::pair<Histgram *, QString>{histA, "HGAlpha"}, {histT, "HGThick"}}) {
        if (!hist->write(path, tag))
            showMessage(tr("Can't open the file [%1]").arg(Histgram::fileName(path, tag)));
    }
}
