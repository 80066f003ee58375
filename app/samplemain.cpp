// zendrel-sample: writes the synthetic data set with a known answer (two references, a
// target of known valence, a blank and 2-D images with a known valence pattern) into a
// folder: the examples at their default size, any size for trials and benchmarks.
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "livewriter.h"
#include "syntheticdata.h"

namespace {

// Printed to stdout for -h or --help, and to stderr after the reason whenever an argument is
// refused (see bad below).
const char kUsage[] = "Usage: zendrel-sample [--size NX NY] [--rows N] [--columns KIND] [--slope K]\n"
                      "                      [--target-valence V] [--target-shift EV] [--noise COUNTS [--seed N]]\n"
                      "                      [--textured] [--drift PIXELS [--drift-seed N]] [--measured-references]\n"
                      "                      [--hdf5] [--tiff] [--float32] [--gzip] [--full-stack N] FOLDER\n"
                      "Writes the example spectra and 2-D images into FOLDER (created when missing).\n"
                      "  --size NX NY    pixels of each image (default 32 32)\n"
                      "  --rows N        energy rows, 3 to 8 (default 6: the panel's default energies)\n"
                      "  --columns KIND  intensities (default), absorbance or transmittance\n"
                      "  --slope K       background slope per eV (default 0.0004; 0 makes the three-point\n"
                      "                  method exact as well)\n"
                      "  --hdf5          also write the images as one HDF5 file, stack.h5, in the Data\n"
                      "                  Exchange layout (/exchange/data, /exchange/data_white, /exchange/energy)\n"
                      "  --tiff          also write the images as TIFF pairs: row<i>_sample.tif and\n"
                      "                  row<i>_flat.tif (row<i>_absorbance.tif for --columns absorbance)\n"
                      "  --float32       store the HDF5 and TIFF values as 32-bit floats (default 64-bit:\n"
                      "                  the very values of the text images)\n"
                      "  --gzip          compress the HDF5 stack, one chunk per image\n"
                      "  --full-stack N  also write a full spectral stack, stack_full.h5: N energies (2 to\n"
                      "                  1000) from 8300 to 8500 eV, the known a and t/ts per pixel in\n"
                      "                  /truth/a and /truth/t_over_ts\n"
                      "  --target-valence V  the target's valence, 2 to 3 (default 2.6)\n"
                      "  --target-shift EV  write the target on an energy scale EV too low: its point at E\n"
                      "                  holds the target at E + EV (default 0)\n"
                      "  --noise COUNTS  Poisson counting noise in the target and the images, COUNTS at I0\n"
                      "                  (default 0: exact intensities)\n"
                      "  --seed N        the seed of the noise draws (default 1)\n"
                      "  --textured      a textured sample: particles of two valences on a matrix film\n"
                      "                  whose contrast inverts across the edge, instead of the disc\n"
                      "  --drift PIXELS  a textured sample that drifts by up to PIXELS along each axis in\n"
                      "                  every row's image (random, sub-pixel parts included; the drifts\n"
                      "                  are printed after the files)\n"
                      "  --drift-seed N  the seed of the drifts (default 1)\n"
                      "  --measured-references  references as a beamline measures them, like an oxide of\n"
                      "                  each valence: an offset of their own (the detectors' gains), the\n"
                      "                  oxygen's absorption and a fine structure of their own above the\n"
                      "                  edge; the target mixes the two compounds. The four-point method\n"
                      "                  then needs \"Use Vic\" for the references\n"
                      "  --live SETS     a live measurement instead: the spectra, then SETS sets of the\n"
                      "                  rows' images written one frame at a time, the valence falling from\n"
                      "                  set to set; into FOLDER as set<N>_row<R>.dat (each written aside\n"
                      "                  and renamed in, the file \"end\" last), or with --hdf5 into\n"
                      "                  FOLDER/live.h5 in SWMR mode (/exchange/data, /exchange/energy,\n"
                      "                  /live/end)\n"
                      "  --rate FPS      live: frames per second (default 1)\n"
                      "  --reduction R   live: the share of the valence-3 state reduced per set (default\n"
                      "                  0.02; set N has min(1, (N - 1) R) of it reduced)\n"
                      "  --first-set N   live: the number of the first set (default 1)\n"
                      "  --stop-after FRAMES  live: stop after FRAMES frames, unmarked, as a writer that stops\n"
                      "  --overwrite     live: replace frames or a live.h5 that are there\n";

// --live: the spectra, then the frames as they would come from the beamline.
int writeLive(SyntheticData &data, const QString &dir, long long sets, LiveWriter::Plan plan, bool hdf5)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QDir folder(dir);
    const QStringList names = data.fileNames();
    // The first four names from fileNames are the spectra, and writeSpectrum takes their position
    // counted from 1; a live run writes only these four and not the static images.
    for (int i = 0; i < 4; ++i) {
        const QString path = folder.filePath(names[i]);
        if (!data.writeSpectrum(path, i + 1)) {
            err << "zendrel-sample: cannot write " << path << '\n';
            // Exit status 2 marks a failure to write, apart from 1, which bad returns for a
            // refused command line.
            return 2;
        }
        out << path << '\n';
    }
    // Flushed so the spectra's paths reach stdout before the live writing starts; at the default
    // rate of one frame a second, that writing can run a long time.
    out.flush();
    // The textured sample: particles whose valence the series changes.
    data.textured = true;
    // The count of sets comes from --live and replaces whatever the plan held; the other plan
    // fields come from --rate, --reduction, --first-set, --stop-after and --overwrite.
    plan.sets = sets;
    QString error;
    // With --hdf5 the frames go into one file inside the folder; otherwise LiveWriter writes them
    // into the folder itself. The target is printed only if the writing succeeds.
    const QString target = hdf5 ? folder.filePath("live.h5") : dir;
    const bool ok =
        hdf5 ? LiveWriter::writeHdf5(data, target, plan, error) : LiveWriter::writeFolder(data, target, plan, error);
    if (!ok) {
        err << "zendrel-sample: " << error << '\n';
        return 2;
    }
    out << target << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A core application only: this program writes files and prints paths, so it needs no display.
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    // mid(1) drops the program's own name, so only the options and the folder are scanned.
    const QStringList args = QCoreApplication::arguments().mid(1);
    SyntheticData data;
    QString dir;
    bool hdf5 = false, tiff = false, gzip = false;
    // -1 means no --drift was given, because every accepted value is at least 0; the check after
    // the loop relies on this.
    double drift = -1;
    quint64 driftSeed = 1;
    int fullStack = 0;
    long long liveSets = 0;
    LiveWriter::Plan plan;
    SyntheticData::StackType stackType = SyntheticData::StackType::Float64;
    // Prints the reason followed by the usage text to stderr and gives 1, which main returns as
    // the exit status.
    auto bad = [&](const QString &why) {
        err << "zendrel-sample: " << why << '\n' << kUsage;
        return 1;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // left counts the arguments after this one. An option that needs values only matches when
        // enough are left. For example, "--size 10" at the end gives left 1, the --size branch is
        // skipped, and since it starts with '-' it is refused as "unexpected argument --size".
        const int left = args.size() - i - 1;
        // Help ends the run at once with status 0, even when options follow; an earlier refused
        // option would already have returned 1.
        if (a == "-h" || a == "--help") {
            QTextStream(stdout) << kUsage;
            return 0;
        }
        if (a == "--size" && left >= 2) {
            bool okX = false, okY = false;
            data.nx = args[i + 1].toInt(&okX);
            data.ny = args[i + 2].toInt(&okY);
            // toInt refuses anything that is not a whole number, and the bounds check refuses zero
            // or negative sizes. nx and ny may already have been set when this refusal happens,
            // but the program exits anyway.
            if (!okX || !okY || data.nx < 1 || data.ny < 1)
                return bad("--size needs two whole numbers of at least 1");
            i += 2;
        } else if (a == "--rows" && left >= 1) {
            bool ok = false;
            // The pre-increment consumes the value, so the loop's own ++i then moves past it;
            // every option that takes a value uses this pattern.
            const int rows = args[++i].toInt(&ok);
            if (!ok || rows < 3 || rows > 8)
                return bad("--rows needs a whole number from 3 to 8");
            // Replaces the whole list of energies. A later --rows overrides an earlier one.
            data.energies = SyntheticData::defaultEnergies(rows);
        } else if (a == "--columns" && left >= 1) {
            const QString kind = args[++i];
            if (kind == "intensities")
                data.columns = SyntheticData::Columns::Intensities;
            else if (kind == "absorbance")
                data.columns = SyntheticData::Columns::Absorbance;
            else if (kind == "transmittance")
                data.columns = SyntheticData::Columns::Transmittance;
            else
                return bad("--columns is intensities, absorbance or transmittance");
        } else if (a == "--slope" && left >= 1) {
            bool ok = false;
            // Any number is taken, including 0 and negatives.
            data.slope = args[++i].toDouble(&ok);
            if (!ok)
                return bad("--slope needs a number");
        } else if (a == "--measured-references") {
            data.measuredReferences = true;
        } else if (a == "--hdf5") {
            hdf5 = true;
        } else if (a == "--tiff") {
            tiff = true;
        } else if (a == "--float32") {
            stackType = SyntheticData::StackType::Float32;
        } else if (a == "--gzip") {
            gzip = true;
        } else if (a == "--full-stack" && left >= 1) {
            bool ok = false;
            // The range 2 to 1000 is checked here; 0, the initial value, means no full stack is
            // written.
            fullStack = args[++i].toInt(&ok);
            if (!ok || fullStack < 2 || fullStack > 1000)
                return bad("--full-stack needs a whole number from 2 to 1000");
        } else if (a == "--target-valence" && left >= 1) {
            bool ok = false;
            // For example, 2.6 gives targetA 0.4, and 2 × 0.4 + 3 × 0.6 = 2.6. The ends 2 and 3
            // give 1 and 0.
            const double valence = args[++i].toDouble(&ok);
            if (!ok || valence < 2 || valence > 3)
                return bad("--target-valence needs a number from 2 to 3");
            // Valence 2 a + 3 (1 - a) of the references' valences 2 and 3.
            data.targetA = 3 - valence;
        } else if (a == "--target-shift" && left >= 1) {
            bool ok = false;
            data.targetShift = args[++i].toDouble(&ok);
            if (!ok)
                return bad("--target-shift needs a number");
        } else if (a == "--noise" && left >= 1) {
            bool ok = false;
            // 0 is allowed and leaves the intensities exact; only negative counts are refused.
            data.noiseCounts = args[++i].toDouble(&ok);
            if (!ok || data.noiseCounts < 0)
                return bad("--noise needs a number of counts, 0 or more");
        } else if (a == "--seed" && left >= 1) {
            bool ok = false;
            // toULongLong refuses a minus sign, hence "at least 0".
            data.noiseSeed = args[++i].toULongLong(&ok);
            if (!ok)
                return bad("--seed needs a whole number of at least 0");
        } else if (a == "--textured") {
            data.textured = true;
        } else if (a == "--drift" && left >= 1) {
            bool ok = false;
            drift = args[++i].toDouble(&ok);
            // Written as !(drift >= 0) so that a NaN fails as well as a negative number; the upper
            // bound also refuses infinity.
            if (!ok || !(drift >= 0) || drift > 1000)
                return bad("--drift needs a number of pixels from 0 to 1000");
        } else if (a == "--drift-seed" && left >= 1) {
            bool ok = false;
            driftSeed = args[++i].toULongLong(&ok);
            if (!ok)
                return bad("--drift-seed needs a whole number of at least 0");
        } else if (a == "--live" && left >= 1) {
            bool ok = false;
            liveSets = args[++i].toLongLong(&ok);
            if (!ok || liveSets < 1)
                return bad("--live needs a whole number of sets of at least 1");
        } else if (a == "--rate" && left >= 1) {
            bool ok = false;
            plan.framesPerSecond = args[++i].toDouble(&ok);
            // The same negated test refuses NaN, and the upper bound of 1e6 refuses infinity along
            // with absurd rates.
            if (!ok || !(plan.framesPerSecond > 0) || plan.framesPerSecond > 1e6)
                return bad("--rate needs a number of frames per second above 0");
        } else if (a == "--reduction" && left >= 1) {
            bool ok = false;
            plan.reductionPerSet = args[++i].toDouble(&ok);
            // The reduction is a share, so it is checked to lie in [0, 1], NaN included among the
            // refusals.
            if (!ok || !(plan.reductionPerSet >= 0) || plan.reductionPerSet > 1)
                return bad("--reduction needs a number from 0 to 1");
        } else if (a == "--first-set" && left >= 1) {
            bool ok = false;
            plan.firstSet = args[++i].toLongLong(&ok);
            // Unlike the other counts, 0 is accepted as the first set's number.
            if (!ok || plan.firstSet < 0)
                return bad("--first-set needs a whole number of at least 0");
        } else if (a == "--stop-after" && left >= 1) {
            bool ok = false;
            plan.stopAfterFrames = args[++i].toLongLong(&ok);
            if (!ok || plan.stopAfterFrames < 1)
                return bad("--stop-after needs a whole number of frames of at least 1");
        } else if (a == "--overwrite") {
            plan.overwrite = true;
        } else if (dir.isEmpty() && !a.startsWith('-')) {
            dir = a;
        } else {
            return bad("unexpected argument " + a);
        }
    }
    // The folder is the only required argument, so "zendrel-sample --hdf5" alone is refused.
    if (dir.isEmpty())
        return bad("no folder given");
    // The drift is applied once, after every option has been read, so --drift-seed counts whether
    // it comes before or after --drift.
    if (drift >= 0)
        data.drift(drift, driftSeed);
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        err << "zendrel-sample: cannot make the folder " << dir << '\n';
        return 2;
    }
    QString failed;
    // Live mode returns here, so --tiff, --full-stack, --float32 and --gzip have no effect in it;
    // only --hdf5 changes where the frames go.
    if (liveSets > 0)
        return writeLive(data, dir, liveSets, plan, hdf5);
    // An empty list means a failure, and failed then names the file that could not be written.
    QStringList paths = data.write(dir, &failed);
    if (paths.isEmpty()) {
        err << "zendrel-sample: cannot write " << failed << '\n';
        return 2;
    }
    // The HDF5 and TIFF copies are added after the text files, so a failure here leaves the text
    // files already on disk.
    if (hdf5) {
        const QString stack = QDir(dir).filePath("stack.h5");
        if (!data.writeHdf5Stack(stack, stackType, gzip)) {
            err << "zendrel-sample: cannot write " << stack << '\n';
            return 2;
        }
        paths.append(stack);
    }
    if (tiff) {
        const QStringList images = data.writeTiffPairs(dir, stackType, &failed);
        if (images.isEmpty()) {
            err << "zendrel-sample: cannot write " << failed << '\n';
            return 2;
        }
        paths += images;
    }
    // Written last among the files; its number of energies comes from --full-stack and is separate
    // from the rows' energies.
    if (fullStack > 0) {
        const QString stack = QDir(dir).filePath("stack_full.h5");
        if (!data.writeFullStack(stack, fullStack, stackType, gzip)) {
            err << "zendrel-sample: cannot write " << stack << '\n';
            return 2;
        }
        paths.append(stack);
    }
    // Paths are printed only once every requested file has been written, so a failed run prints no
    // paths at all, even for the files it did write.
    QTextStream out(stdout);
    for (const QString &path : paths)
        out << path << '\n';
    // The drift each row's image holds, the answer registration should find (less the
    // reference row's own).
    for (int i = 0; i < data.driftX.size(); ++i)
        out << "drift of row " << i + 1 << ": dx = " << QString::number(data.driftX[i], 'g', 17)
            << ", dy = " << QString::number(data.driftY[i], 'g', 17) << " pixels\n";
    // 0 only when the folder and every requested file were written.
    return 0;
}
