/*
 * Reads grey TIFF images through libtiff for the image stacks. openPairs and openPages check sizes
 * and energies and record file names, size and pixel axes in an ImageStack without reading pixels;
 * readFrames and readBand later read whole frames, or bands of rows, from those files. Every entry
 * goes through openTiff, which reroutes libtiff's messages and clears the kept error, then
 * readLayout, which checks a page's tags before any pixel is touched. Pixels come through
 * readPageRows, which walks only the strips or tiles covering the rows asked for and converts each
 * sample type to double or float. Failures are reported through a Failure, which names the file
 * and adds the first libtiff error of the current read.
 */
#include "tiffstack.h"

#include "valencemap.h"
#include "vectorstate.h"

#include <tiffio.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// libtiff writes its errors and warnings to the terminal by default. The reader keeps the
// first error of the current read for its own message and drops the warnings (unknown
// private tags of the cameras' software, for one).
thread_local QString lastLibraryError;

// Keeps only the first error since quietLibrary last cleared it; later errors of the same read are
// dropped. A message longer than the buffer is cut short by vsnprintf, which still ends it with a
// zero.
void keepError(const char *, const char *format, va_list args)
{
    if (!lastLibraryError.isEmpty())
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastLibraryError = QString::fromLocal8Bit(text);
}

void dropWarning(const char *, const char *, va_list) {}

// Installs the two handlers on the first call only (a static local is initialised once, even
// across threads), and on every call forgets this thread's kept error so that a message describes
// the current read alone.
void quietLibrary()
{
    static const bool once = [] {
        TIFFSetErrorHandler(keepError);
        TIFFSetWarningHandler(dropWarning);
        return true;
    }();
    (void)once;
    lastLibraryError.clear();
}

// Lets unique_ptr close the file on every return path, so no failure branch leaves a TIFF open.
struct Closer
{
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, Closer>;

// Builds "file name: what", with the kept libtiff error in brackets when there is one; a null
// error pointer means nothing is written. The call always returns false so that a check can end
// with return fail(...).
struct Failure
{
    QString file;
    QString *error;

    bool operator()(const QString &what) const
    {
        if (error) {
            *error = QFileInfo(file).fileName() + ": " + what;
            if (!lastLibraryError.isEmpty())
                *error += " (" + lastLibraryError + ")";
        }
        return false;
    }
};

// The isFile check comes first so that a missing path or a folder gets its own message rather than
// whatever libtiff says. Returns null after reporting either failure; the path is handed over in
// the file system's encoding.
TiffFile openTiff(const QString &path, const Failure &fail)
{
    quietLibrary();
    if (!QFileInfo(path).isFile()) {
        fail(QCoreApplication::translate("ImageStack", "cannot be opened"));
        return nullptr;
    }
    TiffFile tif(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    if (!tif)
        fail(QCoreApplication::translate("ImageStack", "is not a TIFF file, or a damaged one"));
    return tif;
}

// The layout of one page, as read from its tags.
struct PageLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t format = SAMPLEFORMAT_UINT;
};

// Makes the page libtiff's current directory and checks that it can be read: one sample per pixel,
// a supported type and depth, at least one pixel, and a size a map can hold. Every later read of
// that page relies on the directory it leaves current and on the width, height, bits and format it
// fills in.
bool readLayout(TIFF *tif, int page, PageLayout &layout, const Failure &fail)
{
    // The range check comes before the cast to tdir_t; messages count pages from 1, so page 0 is
    // reported as "page 1".
    if (page < 0 || page > 65535 || !TIFFSetDirectory(tif, tdir_t(page)))
        return fail(QCoreApplication::translate("ImageStack", "has no page %1").arg(page + 1));
    uint16_t samples = 1;
    // Width and height have no defaults, so a page lacking either is refused; bits, samples and
    // format fall back to libtiff's defaults.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height))
        return fail(QCoreApplication::translate("ImageStack", "page %1 has no image size").arg(page + 1));
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &layout.format);
    if (samples != 1)
        return fail(QCoreApplication::translate("ImageStack", "page %1 has %2 samples per pixel; a grey image has one")
                        .arg(page + 1)
                        .arg(samples));
    // For example 16-bit unsigned passes; 16-bit float (format IEEEFP, bits 16) fails and is named
    // "floating-point"; a format neither integer nor IEEE fails and is named "other".
    const bool integer = layout.format == SAMPLEFORMAT_UINT || layout.format == SAMPLEFORMAT_INT;
    const bool ok = integer ? layout.bits == 8 || layout.bits == 16 || layout.bits == 32
                            : layout.format == SAMPLEFORMAT_IEEEFP && (layout.bits == 32 || layout.bits == 64);
    if (!ok)
        return fail(QCoreApplication::translate(
                        "ImageStack",
                        "page %1 holds %2-bit %3 values; 8, 16 or 32-bit integers or 32 or 64-bit floats are read")
                        .arg(page + 1)
                        .arg(layout.bits)
                        .arg(integer ? QCoreApplication::translate("ImageStack", "integer")
                             : layout.format == SAMPLEFORMAT_IEEEFP
                                 ? QCoreApplication::translate("ImageStack", "floating-point")
                                 : QCoreApplication::translate("ImageStack", "other")));
    if (layout.width < 1 || layout.height < 1)
        return fail(QCoreApplication::translate("ImageStack", "page %1 holds no pixels").arg(page + 1));
    // A page larger than ValenceMap::fits allows is refused here, before readPage's memory budget
    // or any allocation.
    if (!ValenceMap::fits(layout.width, layout.height))
        return fail(
            QCoreApplication::translate("ImageStack", "page %1: images of %2 x %3 pixels are larger than a map can be")
                .arg(page + 1)
                .arg(layout.width)
                .arg(layout.height));
    return true;
}

// Converts n values of the page's type at in to out.
template <typename T> void convert(const PageLayout &layout, const unsigned char *in, size_t n, T *out)
{
    // Each sample is copied out with memcpy, so a buffer offset that does not suit S's alignment
    // is never read through an S pointer; the value is then cast to T.
    auto copy = [&](auto sample) {
        using S = decltype(sample);
        for (size_t i = 0; i < n; ++i) {
            S v;
            std::memcpy(&v, in + i * sizeof(S), sizeof(S));
            out[i] = T(v);
        }
    };
    // Relies on readLayout having admitted only the listed depths for each format; the last branch
    // of each chain takes whatever depth is left.
    if (layout.format == SAMPLEFORMAT_IEEEFP)
        layout.bits == 32 ? copy(float()) : copy(double());
    else if (layout.format == SAMPLEFORMAT_INT)
        layout.bits == 8 ? copy(int8_t()) : layout.bits == 16 ? copy(int16_t()) : copy(int32_t());
    else
        layout.bits == 8 ? copy(uint8_t()) : layout.bits == 16 ? copy(uint16_t()) : copy(uint32_t());
}

// Rows y0 .. y0 + rows - 1 of the current page into out (width values a row), reading only
// the strips or tiles that hold them.
template <typename T>
bool readPageRows(TIFF *tif, const PageLayout &layout, int page, size_t y0, size_t rows, T *out, const Failure &fail)
{
    // Every admitted depth is a whole number of bytes, 1 to 8.
    const size_t bytesPerSample = layout.bits / 8;
    // height is the end row, not the page height: reading stops at y0 + rows or at the page's
    // bottom, whichever comes first.
    const size_t width = layout.width, height = std::min<size_t>(layout.height, y0 + rows);
    auto damaged = [&] {
        return fail(
            QCoreApplication::translate("ImageStack", "page %1 cannot be read (truncated or damaged?)").arg(page + 1));
    };
    // Tiles cover the image from (0, 0) in tileWidth x tileHeight blocks, edge tiles reaching past
    // it; the loops start at the tile row that holds y0. E.g. tileHeight 256, y0 300, rows 100:
    // only tile row t0 = 256 is read, and its rows 44 .. 143 land at out rows 0 .. 99.
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileSize = TIFFTileSize(tif);
        // Tiles are multiples of 16 pixels; one larger than the image so rounded up is no
        // tile of it, only a claim on memory, refused before any is taken.
        auto roundUp = [](size_t n) { return (n + 15) / 16 * 16; };
        // A reported tile size smaller than one tile's samples, or tile dimensions past these
        // bounds, are taken as damaged tags and refused before the tile buffer is allocated.
        if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 ||
            size_t(tileSize) < size_t(tileWidth) * tileHeight * bytesPerSample || tileWidth > roundUp(width) ||
            tileHeight > roundUp(height))
            return damaged();
        std::vector<unsigned char> tile(static_cast<size_t>(tileSize));
        for (size_t t0 = y0 / tileHeight * tileHeight; t0 < height; t0 += tileHeight) {
            for (size_t x0 = 0; x0 < width; x0 += tileWidth) {
                // TIFFReadTile decodes the whole tile holding (x0, t0); only its first w columns
                // lie inside the image.
                if (TIFFReadTile(tif, tile.data(), uint32_t(x0), uint32_t(t0), 0, 0) < 0)
                    return damaged();
                const size_t w = std::min<size_t>(tileWidth, width - x0);
                // Tile rows are tileWidth samples wide even at the right edge, so (y - t0) *
                // tileWidth finds the row in the tile; its w values go to column x0 of out row y -
                // y0.
                for (size_t y = std::max(t0, y0); y < std::min<size_t>(t0 + tileHeight, height); ++y)
                    convert(layout, tile.data() + (y - t0) * tileWidth * bytesPerSample, w,
                            out + (y - y0) * width + x0);
            }
        }
        return true;
    }
    // A page without RowsPerStrip gets libtiff's default of one strip for the whole page; the
    // clamp keeps the stride between 1 and the page height so the loop always advances.
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(layout.height));
    const tmsize_t stripSize = TIFFStripSize(tif);
    // The strip buffer must hold a full strip of samples; a smaller reported size means damaged
    // tags.
    if (stripSize <= 0 || size_t(stripSize) < size_t(rowsPerStrip) * width * bytesPerSample)
        return damaged();
    std::vector<unsigned char> strip(static_cast<size_t>(stripSize));
    // Strips start at multiples of rowsPerStrip, so the loop begins at the strip holding y0. E.g.
    // rowsPerStrip 8, y0 10, rows 5: only strip s0 = 8 is read (rows 8 .. 15), and its rows 10 ..
    // 14 go to out rows 0 .. 4.
    for (size_t s0 = y0 / rowsPerStrip * rowsPerStrip; s0 < height; s0 += rowsPerStrip) {
        // The page's last strip may be shorter; it is measured against the page height rather than
        // the end row, because a strip is decoded whole.
        const size_t stripRows = std::min<size_t>(rowsPerStrip, layout.height - s0);
        const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, uint32_t(s0), 0), strip.data(),
                                                  tmsize_t(stripRows * width * bytesPerSample));
        // A strip that decodes to fewer bytes than its rows need is taken as truncated.
        if (got < tmsize_t(stripRows * width * bytesPerSample))
            return damaged();
        const size_t from = std::max(s0, y0), to = std::min(s0 + stripRows, height);
        convert(layout, strip.data() + (from - s0) * width * bytesPerSample, (to - from) * width,
                out + (from - y0) * width);
    }
    return true;
}

// The pixels of the current page into out (width x height values, row by row).
template <typename T> bool readPixels(TIFF *tif, const PageLayout &layout, int page, T *out, const Failure &fail)
{
    return readPageRows(tif, layout, page, 0, layout.height, out, fail);
}

// The pixel axes of the current page from its resolution tags.
void readAxes(TIFF *tif, ImageAxis &x, ImageAxis &y)
{
    // Inch and centimetre resolutions become millimetre steps: toUnit is millimetres per unit, so
    // 300 dots per inch gives a step of 25.4 / 300, about 0.0847 mm.
    float xResolution = 0, yResolution = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    QString unitName;
    double toUnit = 1;
    if (unit == RESUNIT_INCH) {
        unitName = "mm";
        toUnit = 25.4;
    } else if (unit == RESUNIT_CENTIMETER) {
        unitName = "mm";
        toUnit = 10;
    } else {
        // ImageJ describes a stack once, on its first page.
        char *description = nullptr;
        // The current page is remembered and selected again below, so the resolution tags are read
        // from the page the caller chose even after page 0's description was looked up.
        const tdir_t page = TIFFCurrentDirectory(tif);
        if (!TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && page > 0 && TIFFSetDirectory(tif, 0))
            TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description);
        if (description) {
            // The description is taken as UTF-8 and the last "unit=" line wins; with none, the
            // unit name stays empty.
            for (const QString &line : QString::fromUtf8(description).split('\n')) {
                if (line.startsWith("unit="))
                    unitName = line.mid(5).trimmed();
            }
        }
        TIFFSetDirectory(tif, page);
    }
    // A missing, zero, negative or non-finite resolution leaves the axis at ImageAxis's defaults,
    // so no step is made up.
    auto axis = [&](float resolution, ImageAxis &a) {
        a = ImageAxis();
        if (resolution > 0 && std::isfinite(resolution)) {
            a.step = toUnit / double(resolution);
            a.unit = unitName;
        }
    };
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution))
        axis(xResolution, x);
    else
        x = ImageAxis();
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution))
        axis(yResolution, y);
    else
        y = ImageAxis();
}

// Reads only the first page's tags, no pixels; openPairs uses it to compare the sizes of all its
// files cheaply.
bool imageSize(const QString &path, int &nx, int &ny, const Failure &fail)
{
    TiffFile tif = openTiff(path, fail);
    PageLayout layout;
    if (!tif || !readLayout(tif.get(), 0, layout, fail))
        return false;
    nx = int(layout.width);
    ny = int(layout.height);
    return true;
}

} // namespace

// TIFFNumberOfDirectories walks the chain of pages; a file with none counts as unreadable and gets
// -1 with a message.
int TiffStack::pageCount(const QString &path, QString *error)
{
    const Failure fail{path, error};
    TiffFile tif = openTiff(path, fail);
    if (!tif)
        return -1;
    const int count = int(TIFFNumberOfDirectories(tif.get()));
    if (count < 1) {
        fail(QCoreApplication::translate("ImageStack", "holds no image"));
        return -1;
    }
    return count;
}

// Fills exactly one of the two vectors and clears the other: floats only when given and the page
// holds 32-bit floats, doubles otherwise, which must then be given. nx, ny and the axes are
// written only on success, and the axes only when both pointers are given.
bool TiffStack::readPage(const QString &path, int page, QVector<double> *doubles, QVector<float> *floats, int &nx,
                         int &ny, ImageAxis *xAxis, ImageAxis *yAxis, QString *error)
{
    const Failure fail{path, error};
    TiffFile tif = openTiff(path, fail);
    PageLayout layout;
    if (!tif || !readLayout(tif.get(), page, layout, fail))
        return false;
    const size_t pixels = size_t(layout.width) * layout.height;
    // The budget is asked for twice a plane of doubles, e.g. 2048 x 2048 pixels ask 2 * 4194304 *
    // 8 bytes, 64 MiB; a non-empty answer is the refusal message.
    const QString over = ImageStacks::overBudget(2.0 * double(pixels) * sizeof(double));
    if (!over.isEmpty())
        return fail(over);
    try {
        const bool asFloat = floats && layout.format == SAMPLEFORMAT_IEEEFP && layout.bits == 32;
        if (asFloat) {
            if (doubles)
                doubles->clear();
            // Allocation failures here or inside the reads reach the bad_alloc handler and become
            // a message instead of ending the program.
            MemoryAdvice::resize(*floats, qint64(pixels));
            if (!readPixels(tif.get(), layout, page, floats->data(), fail))
                return false;
        } else {
            if (!doubles)
                return fail(
                    QCoreApplication::translate("ImageStack", "page %1 does not hold 32-bit floats").arg(page + 1));
            if (floats)
                floats->clear();
            MemoryAdvice::resize(*doubles, qint64(pixels));
            if (!readPixels(tif.get(), layout, page, doubles->data(), fail))
                return false;
        }
    } catch (const std::bad_alloc &) {
        return fail(QCoreApplication::translate("ImageStack", "page %1 does not fit in memory").arg(page + 1));
    }
    nx = int(layout.width);
    ny = int(layout.height);
    if (xAxis && yAxis)
        readAxes(tif.get(), *xAxis, *yAxis);
    return true;
}

// Checks the list counts first, then the size of every sample, flat and dark file against the
// first one seen, reading tags only. stack is assigned only when every check passes, so on failure
// it keeps its old contents; pixels are read later by readFrames and readBand.
bool TiffStack::openPairs(const QStringList &sampleFiles, const QStringList &flatFiles, const QStringList &darkFiles,
                          const QVector<double> &energies, ImageStack &stack, QString *error)
{
    // value(0) gives an empty name when there are no samples, so the empty-list message can still
    // be built.
    const Failure fail{sampleFiles.value(0), error};
    if (sampleFiles.isEmpty())
        return fail(QCoreApplication::translate("ImageStack", "no sample images given"));
    if (flatFiles.size() != sampleFiles.size())
        return fail(QCoreApplication::translate("ImageStack", "%1 sample images and %2 flat-field images")
                        .arg(sampleFiles.size())
                        .arg(flatFiles.size()));
    if (!darkFiles.isEmpty() && darkFiles.size() != sampleFiles.size())
        return fail(QCoreApplication::translate("ImageStack", "%1 sample images and %2 dark images")
                        .arg(sampleFiles.size())
                        .arg(darkFiles.size()));
    if (energies.size() != sampleFiles.size())
        return fail(energies.isEmpty() ? QCoreApplication::translate("ImageStack", "no energies for the images")
                                       : QCoreApplication::translate("ImageStack", "%1 energies for %2 images")
                                             .arg(energies.size())
                                             .arg(sampleFiles.size()));
    int nx = 0, ny = 0;
    // nx == 0 marks that no file has been seen yet; readLayout refuses widths below 1, so a real
    // size never looks like that.
    for (const QStringList *files : {&sampleFiles, &flatFiles, &darkFiles}) {
        for (const QString &file : *files) {
            int w = 0, h = 0;
            if (!imageSize(file, w, h, Failure{file, error}))
                return false;
            if (nx == 0) {
                nx = w;
                ny = h;
            } else if (w != nx || h != ny) {
                return Failure{file, error}(
                    QCoreApplication::translate("ImageStack", "holds %1 x %2 pixels; %3 holds %4 x %5")
                        .arg(w)
                        .arg(h)
                        .arg(QFileInfo(sampleFiles.first()).fileName())
                        .arg(nx)
                        .arg(ny));
            }
        }
    }
    ImageStack s;
    s.source = ImageStack::Source::TiffPairs;
    s.sampleFiles = sampleFiles;
    s.flatFiles = flatFiles;
    s.darkFiles = darkFiles;
    s.frames = sampleFiles.size();
    s.nx = nx;
    s.ny = ny;
    s.energies = energies;
    // The pixel axes come from the first sample only.
    TiffFile tif = openTiff(sampleFiles.first(), fail);
    if (!tif)
        return false;
    readAxes(tif.get(), s.xAxis, s.yAxis);
    stack = s;
    return true;
}

// Checks that every page of one file can be read, that all share page 1's size and that there is
// one energy per page, then records the file; stack is left as it was on any failure.
bool TiffStack::openPages(const QString &path, const QVector<double> &energies, ImageStack &stack, QString *error)
{
    const Failure fail{path, error};
    TiffFile tif = openTiff(path, fail);
    if (!tif)
        return false;
    const int pages = int(TIFFNumberOfDirectories(tif.get()));
    // A cut file can still hold whole pages: the link to the next page is what breaks.
    if (!lastLibraryError.isEmpty())
        return fail(QCoreApplication::translate("ImageStack", "is damaged or cut short after page %1").arg(pages));
    if (energies.size() != pages)
        return fail(energies.isEmpty() ? QCoreApplication::translate("ImageStack", "no energies for the pages")
                                       : QCoreApplication::translate("ImageStack", "%1 energies for %2 pages")
                                             .arg(energies.size())
                                             .arg(pages));
    PageLayout first;
    for (int page = 0; page < pages; ++page) {
        PageLayout layout;
        if (!readLayout(tif.get(), page, layout, fail))
            return false;
        if (page == 0)
            first = layout;
        else if (layout.width != first.width || layout.height != first.height)
            return fail(QCoreApplication::translate("ImageStack", "page %1 holds %2 x %3 pixels; page 1 holds %4 x %5")
                            .arg(page + 1)
                            .arg(layout.width)
                            .arg(layout.height)
                            .arg(first.width)
                            .arg(first.height));
    }
    ImageStack s;
    s.source = ImageStack::Source::TiffPages;
    s.file = path;
    s.frames = pages;
    s.nx = int(first.width);
    s.ny = int(first.height);
    s.energies = energies;
    // readLayout left the last page current; page 1 is selected again so that the axes come from
    // it.
    TIFFSetDirectory(tif.get(), 0);
    readAxes(tif.get(), s.xAxis, s.yAxis);
    stack = s;
    return true;
}

// Builds all rows in a local list and assigns rows only at the end, so a failure leaves rows
// unchanged. Each frame gets a fresh A2DData: for a page stack the page goes straight in, for
// pairs the sample is read as doubles and combined with its flat and optional dark image of the
// same size.
bool TiffStack::readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows, QString *error)
{
    VectorState::clearUpper();
    QVector<StackRow> out;
    try {
        for (int frame : frames) {
            auto data = std::make_shared<A2DData>();
            int nx = 0, ny = 0;
            ImageAxis x, y;
            if (stack.source == ImageStack::Source::TiffPages) {
                // Page stacks pass plane32 so that 32-bit float pages stay floats and plane stays
                // empty; pair stacks pass no float vector and always read doubles.
                if (!readPage(stack.file, frame, &data->plane, &data->plane32, nx, ny, &x, &y, error))
                    return false;
            } else {
                QVector<double> flat, dark;
                int w = 0, h = 0;
                // nx and ny come from the sample and w and h from the flat, and are compared next.
                if (!readPage(stack.sampleFiles.at(frame), 0, &data->plane, nullptr, nx, ny, &x, &y, error) ||
                    !readPage(stack.flatFiles.at(frame), 0, &flat, nullptr, w, h, nullptr, nullptr, error))
                    return false;
                if (w != nx || h != ny)
                    return Failure{stack.flatFiles.at(frame), error}(
                        QCoreApplication::translate("ImageStack", "holds %1 x %2 pixels; the sample holds %3 x %4")
                            .arg(w)
                            .arg(h)
                            .arg(nx)
                            .arg(ny));
                if (!stack.darkFiles.isEmpty()) {
                    if (!readPage(stack.darkFiles.at(frame), 0, &dark, nullptr, w, h, nullptr, nullptr, error))
                        return false;
                    if (w != nx || h != ny)
                        return Failure{stack.darkFiles.at(frame), error}(
                            QCoreApplication::translate("ImageStack", "holds %1 x %2 pixels; the sample holds %3 x %4")
                                .arg(w)
                                .arg(h)
                                .arg(nx)
                                .arg(ny));
                }
                ImageStacks::countVariances(data->plane, flat, dark, 1, 1, data->unitVariances);
                ImageStacks::toAbsorbance(data->plane, flat, dark);
            }
            // The files may have changed since the stack was opened: every frame must still fit.
            if (nx != stack.nx || ny != stack.ny)
                return Failure{stack.file.isEmpty() ? stack.sampleFiles.at(frame) : stack.file, error}(
                    QCoreApplication::translate("ImageStack", "image %1 holds %2 x %3 pixels; the stack's are %4 x %5")
                        .arg(frame + 1)
                        .arg(nx)
                        .arg(ny)
                        .arg(stack.nx)
                        .arg(stack.ny));
            data->nx = nx;
            data->ny = ny;
            data->xAxis = x;
            data->yAxis = y;
            out.append(StackRow{frame, stack.energies.at(frame), std::move(data)});
        }
    } catch (const std::bad_alloc &) {
        // The message names the page file, or for pairs the first sample.
        return Failure{stack.file.isEmpty() ? stack.sampleFiles.value(0) : stack.file,
                       error}(QCoreApplication::translate("ImageStack", "the images do not fit in memory"));
    }
    rows = out;
    return true;
}

// Writes the frames one after another into out, each taking n = rows x nx doubles, frame i from i
// * n on. A page stack's one file is opened once and each frame is a page of it; for pairs each
// frame opens its sample, flat and optional dark file and combines them pixel by pixel into
// absorbance.
bool TiffStack::readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, double *out,
                         QString *error)
{
    const size_t n = size_t(rows) * size_t(stack.nx);
    // One page's rows of a file, checked against the stack's size (the files may have
    // changed since the stack was opened).
    auto pageRows = [&](TIFF *tif, const QString &path, int page, double *into) {
        const Failure fail{path, error};
        PageLayout layout;
        if (!readLayout(tif, page, layout, fail))
            return false;
        if (int(layout.width) != stack.nx || int(layout.height) != stack.ny)
            return fail(
                QCoreApplication::translate("ImageStack", "image %1 holds %2 x %3 pixels; the stack's are %4 x %5")
                    .arg(page + 1)
                    .arg(layout.width)
                    .arg(layout.height)
                    .arg(stack.nx)
                    .arg(stack.ny));
        return readPageRows(tif, layout, page, size_t(y0), size_t(rows), into, fail);
    };
    auto fileRows = [&](const QString &path, double *into) {
        TiffFile tif = openTiff(path, Failure{path, error});
        return tif && pageRows(tif.get(), path, 0, into);
    };
    // The band must lie inside the stack: with ny 100, y0 90 and rows 10 (rows 90 .. 99) pass, y0
    // 95 and rows 10 are refused.
    if (y0 < 0 || rows < 1 || y0 + rows > stack.ny)
        return Failure{stack.file,
                       error}(QCoreApplication::translate("ImageStack", "image rows %1 to %2 are not in the images")
                                  .arg(y0)
                                  .arg(y0 + rows - 1));
    try {
        TiffFile pages;
        // pages stays null for pair stacks; only the TiffPages path uses it.
        if (stack.source == ImageStack::Source::TiffPages &&
            !(pages = openTiff(stack.file, Failure{stack.file, error})))
            return false;
        // flat and dark get room only when they are used and serve every frame, each file
        // refilling the band's n values.
        std::vector<double> flat(stack.source == ImageStack::Source::TiffPairs ? n : 0);
        std::vector<double> dark(stack.darkFiles.isEmpty() ? 0 : n);
        for (int i = 0; i < frames.size(); ++i) {
            const int frame = frames[i];
            double *values = out + size_t(i) * n;
            if (stack.source == ImageStack::Source::TiffPages) {
                if (!pageRows(pages.get(), stack.file, frame, values))
                    return false;
                continue;
            }
            if (!fileRows(stack.sampleFiles.at(frame), values) || !fileRows(stack.flatFiles.at(frame), flat.data()))
                return false;
            if (!dark.empty() && !fileRows(stack.darkFiles.at(frame), dark.data()))
                return false;
            // Absorbance is computed for the band alone; without dark images 0 is passed as the
            // dark value.
            for (size_t k = 0; k < n; ++k)
                values[k] = ImageStacks::absorbance(values[k], flat[k], dark.empty() ? 0.0 : dark[k]);
        }
    } catch (const std::bad_alloc &) {
        return Failure{stack.file, error}(QCoreApplication::translate("ImageStack", "the images do not fit in memory"));
    }
    return true;
}
