// zendrel-gen: writes a sample data set with a known answer (two reference spectra, a
// target, a blank and one 2-D image per energy row) into a folder.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

#include "syntheticdata.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes ref1.dat, ref2.dat, target.dat, blank.dat and images <stem>_1.dat ... into FOLDER.\n"
        "Every pixel follows the four-point model with a known fraction a and thickness ratio;\n"
        "the V point is on row 3.");
    parser.addHelpOption();
    const QCommandLineOption size("size", "image size NXxNY (default 64x64)", "NXxNY", "64x64");
    const QCommandLineOption rows("rows", "number of energy rows, 3 to 8 (default 6)", "N", "6");
    const QCommandLineOption columns("columns", "intensities, absorbance or transmittance", "KIND", "intensities");
    const QCommandLineOption slope("slope", "background slope of the target per eV (default 0)", "K", "0");
    const QCommandLineOption stem("stem", "name stem of the images (default image)", "STEM", "image");
    parser.addOptions({size, rows, columns, slope, stem});
    parser.addPositionalArgument("FOLDER", "where to write the files (created when missing)");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QStringList dims = parser.value(size).toLower().split('x');
    const int rowCount = parser.value(rows).toInt();
    // The size is lower-cased before splitting, so "128X96" gives the two tokens 128 and 96; a
    // token that is not a number reads as 0 and is refused here, and showHelp(1) ends the program
    // with exit code 1.
    if (args.size() != 1 || dims.size() != 2 || dims[0].toInt() <= 0 || dims[1].toInt() <= 0 || rowCount < 3
        || rowCount > 8)
        parser.showHelp(1);

    SyntheticData sample;
    sample.nx = dims[0].toInt();
    sample.ny = dims[1].toInt();
    // The panel's six default energies, then two more background points.
    const QVector<double> energies = {8313, 8381, 8390, 8404.5, 8460, 8475, 8300, 8490};
    // The row count checked above (3 to 8) never exceeds the eight listed energies: 6 rows take
    // the six panel energies, 8 rows add 8300 and 8490.
    sample.energies = energies.mid(0, rowCount);
    sample.slope = parser.value(slope).toDouble();
    const QString kind = parser.value(columns);
    // Any word other than the three kinds shows the help and exits; "intensities" leaves
    // sample.columns as it was.
    if (kind == "absorbance")
        sample.columns = SyntheticData::Columns::Absorbance;
    else if (kind == "transmittance")
        sample.columns = SyntheticData::Columns::Transmittance;
    else if (kind != "intensities")
        parser.showHelp(1);

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(args[0])) {
        std::fprintf(stderr, "zendrel-gen: cannot create %s\n", qPrintable(args[0]));
        return 1;
    }
    // An empty list of written images is taken as a failure to write.
    const QStringList images = sample.writeAll(args[0], parser.value(stem));
    if (images.isEmpty()) {
        std::fprintf(stderr, "zendrel-gen: cannot write into %s\n", qPrintable(args[0]));
        return 1;
    }
    // Each written image path goes to standard output, one per line.
    for (const QString &image : images)
        std::printf("%s\n", qPrintable(image));
    return 0;
}
