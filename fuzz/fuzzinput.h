#ifndef FUZZINPUT_H
#define FUZZINPUT_H

// What the fuzz targets share: the input bytes as a file the readers open by path, the
// inputs too large to keep in the repository, and a quiet Qt.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstddef>
#include <cstdint>

// The entry point each target defines: one input, never fails by return value (a finding
// is a crash, a sanitizer report or an abort from a broken invariant).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace FuzzInput {

// The bytes as a file: one anonymous in-memory file, rewritten for every input and opened
// by the readers through /proc/self/fd like any other path.
QString asFile(const uint8_t *data, size_t size);

// Awkward inputs built at run time: 10 MB lines, a million columns, a million records,
// headers that claim images far beyond memory.
QList<QPair<QString, QByteArray>> generated();

// Runs the target on every generated input; returns how many there were.
int runGenerated();

// Drops Qt's messages: the spectrum reader logs every failed open.
void silenceQt();

// Stops the run with a message: an invariant of a reader was broken.
[[noreturn]] void fail(const char *what);

} // namespace FuzzInput

#endif
