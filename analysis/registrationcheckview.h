#ifndef REGISTRATIONCHECKVIEW_H
#define REGISTRATIONCHECKVIEW_H

#include <QImage>
#include <QWidget>

#include "registrationcheck.h"

// Shows two rows' images laid over each other (RegistrationOverlay), before and after the
// registration: the first in magenta, the second in green, grey where they agree, dark
// grey where a registered image holds no number. Pixels are drawn as squares, the picture
// scaled to fit and centred.
class RegistrationCheckView : public QWidget
{
    Q_OBJECT

public:
    explicit RegistrationCheckView(QWidget *parent = nullptr);

    void setOverlays(const RegistrationOverlay &before, const RegistrationOverlay &after);
    void setShowAfter(bool after);
    bool showsAfter() const { return showAfter; }
    // The picture shown now (null without overlays), one pixel per image pixel.
    const QImage &picture() const { return showAfter ? afterPicture : beforePicture; }

    // The colour of one pixel of the overlay.
    static QRgb colourOf(float first, float second);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QImage pictureOf(const RegistrationOverlay &overlay);

    QImage beforePicture;
    QImage afterPicture;
    bool showAfter = true;
};

#endif
