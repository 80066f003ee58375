#ifndef UNCERTAINTYTEXTS_H
#define UNCERTAINTYTEXTS_H

#include <QCoreApplication>
#include <QString>

#include "spectrumalignment.h"

// The message lines that report uncertainties and energy shifts, shared by the window and
// the batch program; each goes after today's result texts, which stay as they are.
// Numbers are written as the result texts write them (QString::arg, six digits).
class UncertaintyTexts
{
    Q_DECLARE_TR_FUNCTIONS(UncertaintyTexts)

public:
    // A point method's result with the sigmas of counting noise, e.g.
    // "a = 0.382512 ± 0.00123, Valence = 2.61749 ± 0.00123, t/ts = 0.8 ± 0.002".
    static QString pointResult(double a, double sigmaA, double valence, double sigmaValence)
    {
        return tr("a = %1 ± %2, Valence = %3 ± %4").arg(a).arg(sigmaA).arg(valence).arg(sigmaValence);
    }
    static QString pointResult(double a, double sigmaA, double valence, double sigmaValence, double tts,
                               double sigmaTts)
    {
        return tr("a = %1 ± %2, Valence = %3 ± %4, t/ts = %5 ± %6")
            .arg(a)
            .arg(sigmaA)
            .arg(valence)
            .arg(sigmaValence)
            .arg(tts)
            .arg(sigmaTts);
    }
    // Said once with the sigmas, so that no one mistakes them for the whole error.
    static QString countingNoise(double gain)
    {
        return tr("Uncertainties from counting noise only (gain %1 counts per unit).").arg(gain);
    }
    // The energy scale a result used: empty when every shift is zero.
    static QString energyShifts(double ref1, double ref2, double target, double blank, double images)
    {
        if (ref1 == 0 && ref2 == 0 && target == 0 && blank == 0 && images == 0)
            return {};
        return tr("Energy shifts (eV): Ref File1 %1, Ref File2 %2, Target %3, Blank %4, images %5")
            .arg(ref1)
            .arg(ref2)
            .arg(target)
            .arg(blank)
            .arg(images);
    }
    static QString alignment(const SpectrumAlignment::Result &r, SpectrumAlignment::Criterion criterion)
    {
        if (!r.ok)
            return r.reason;
        return criterion == SpectrumAlignment::Criterion::NormalizedSpectra
                   ? tr("Align edges (normalized spectra): shift = %1 eV over %2 points").arg(r.shift).arg(r.pointCount)
                   : tr("Align edges (first derivatives): shift = %1 eV over %2 points").arg(r.shift).arg(r.pointCount);
    }
};

#endif
