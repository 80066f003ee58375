#ifndef VECTORSTATE_H
#define VECTORSTATE_H

// The upper halves of the vector registers, left dirty by Qt's drawing.
//
// Qt's raster engine fills with 256-bit AVX2 stores and returns without a `vzeroupper`, so
// the upper halves of the YMM registers stay "in use". On some processors with AVX-512,
// every SSE or AVX instruction that follows then pays a transition penalty: 3 million
// `std::log` calls took 400-500 ms instead of 15-20 ms, and the map kernels slowed about
// 8 times, until something ran `vzeroupper`. The state outlives the widget that caused it,
// and a thread inherits it from the thread that created it. Other processors keep the
// state but pay nothing for it (one reporting an AMD EPYC ran the map at the same rate
// either way), so a kernel measured there shows nothing.
//
// Which Qt 5.15 paths leave the state dirty on x86-64, read from XGETBV(1) ("XINUSE") after
// each one, with the state clean before:
//   dirty: QImage::fill, QPainter::fillRect with a solid colour, showing any widget (its
//          background is filled), and every thread created afterwards; on an AMD EPYC also
//          sloped lines, aliased or antialiased (the Intel machine that showed the trap
//          had antialiased lines leave it clean);
//   clean: QImage::convertToFormat, QImage::scaled, QPainter::drawImage scaled or not,
//          smooth or not, horizontal lines, QPainter::drawText.
// None of them can be counted on to clean a dirty state: on the AMD EPYC, after a fill,
// conversions, a smooth QImage::scaled and a scaled drawImage left it dirty, and drawText
// cleaned it after a QImage::fill but not after a fillRect in the same painter. What a
// window drew last decides, which is what hid the trap.
//
// So every compute path of the core starts with VectorState::clearUpper(): each part of
// ParallelParts::run (and so every worker thread of a kernel), every kernel entry (maps,
// σ planes, readers' scans, stack frames, picture builds, map files, LCF fits) and every
// background task the window starts; the main window and the plot window clear it after
// each repaint (in the repaints measured, text drawn last had already cleaned it, but what
// a repaint draws last depends on its contents). A new kernel or thread starts with it
// too; bench's BM_Map_AfterFill rows, a Qt fill and then the map, guard the map path, and
// tst_vectorstate the parallel parts.
namespace VectorState {

// Runs `vzeroupper` where the processor has AVX (asked once); a no-op without AVX and on
// processors other than x86, where no such state exists. Costs about a cycle.
void clearUpper();

// Whether the upper halves of the YMM registers are in use now, read with XGETBV(1) where
// the processor offers it; false where it cannot tell (no AVX, no XGETBV(1), not x86). For
// tests and measurements.
bool upperDirty();

// Whether upperDirty() can tell at all on this processor.
bool canTell();

} // namespace VectorState

#endif
