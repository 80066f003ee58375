// The result files of the valence map: the map file and its two histogram files.
#include "fourps.h"

#include <QFileInfo>
#include <QMessageBox>

#include "afileselect.h"

QStringList FourPs::existingFiles(const QString &path)
{
    QStringList there;
    if (path.isEmpty())
        return there;
    for (const QString &f : Analysis::resultFiles(path))
        if (QFileInfo::exists(f))
            there.append(QFileInfo(f).fileName());
    return there;
}

void FourPs::write()
{
    // Only the map of the current settings: Write has just made it (calcAndWrite).
    const QString path = SaveFSelect->FileName->text();
    // Files the user agreed to replace; any other that appears meanwhile is kept.
    bool overwrite = false;
    if (model->map().ok() && model->map().nx > 0) {
        const QStringList there = existingFiles(path);
        if (!there.isEmpty()) {
            const QString question =
                there.size() == 1
                    ? tr("The file %1 is already there. OK replaces it; Cancel keeps it and writes nothing.")
                          .arg(there.first())
                    : tr("The files %1 are already there. OK replaces them; Cancel keeps them all and writes nothing.")
                          .arg(there.join(", "));
            // Requests made while the question is open wait for the write.
            runner->hold(true);
            const auto answer = QMessageBox::warning(this, tr("Replace result files?"), question,
                                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
            runner->hold(false);
            if (answer != QMessageBox::Ok)
                return;
            overwrite = true;
        }
    }
    startWrite(path, overwrite);
}
