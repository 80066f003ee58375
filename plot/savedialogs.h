#ifndef SAVEDIALOGS_H
#define SAVEDIALOGS_H

#include <QString>

class QWidget;

// The window's save dialogs. Each kind of file opens where a file of its kind was last
// saved in this run of the program (the working folder before that), and a file dialog
// proposes a name, so that saving several plots or maps one after the other is a click each.
//
//   const QString path = SaveDialogs::fileName(this, SaveDialogs::Plot, tr("Save plot"), "Muts.png",
//                                              tr("PNG images (*.png)"));
namespace SaveDialogs {

enum Kind { Plot, MapPicture, MapImages, Mask, PlotFolder, KindCount };

// A file to save: the dialog opens in kind's folder with proposed as its name; empty when
// the user cancels. The folder of the chosen file becomes kind's.
QString fileName(QWidget *parent, Kind kind, const QString &caption, const QString &proposed, const QString &filter);
// A folder to save into, as fileName for files.
QString folder(QWidget *parent, Kind kind, const QString &caption);
// The folder kind's next dialog opens in.
QString lastFolder(Kind kind);

} // namespace SaveDialogs

#endif
