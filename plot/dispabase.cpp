#include "dispabase.h"

#include "plotexport.h"
#include "popbase.h"
#include "savedialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr QSize kPopWindowSize(800, 600);
constexpr int kLegendSwatch = 18;
// A read-out shows at most this many characters: six significant digits, fewer where the
// number needs an exponent and a sign.
constexpr int kReadoutChars = 10;

QString readoutText(double v)
{
    for (int digits = 6; digits > 1; --digits) {
        const QString text = QString::number(v, 'g', digits);
        if (text.size() <= kReadoutChars)
            return text;
    }
    return QString::number(v, 'g', 1); // "-1e-300" and "nan" fit
}

// The widest texts of kReadoutChars characters readoutText gives.
int widestReadout(const QFontMetrics &fm)
{
    int widest = 0;
    for (const char *text : {"-8.888e+88", "-8.888e-88", "-888888888", "8888888888", "-0.0088888"})
        widest = std::max(widest, fm.horizontalAdvance(QLatin1String(text)));
    return widest;
}
// A curve is looked at every few pixels along its segments when the legend seeks its place.
constexpr double kLegendSampleStep = 3;

// How much of the plotted data a box at the given place would hide: the points of marks and
// cells, samples along curves and bars (a bar from zero to its height) in pixels.
int hiddenBy(const QRectF &box, const QVector<PlotSeries> &series, const QVector<QLineF> &keepClear, const ChCoord &c)
{
    int hidden = 0;
    const auto segment = [&](QPointF a, QPointF b) {
        a = QPointF(c.xToPixel(a.x()), c.yToPixel(a.y()));
        b = QPointF(c.xToPixel(b.x()), c.yToPixel(b.y()));
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!std::isfinite(length))
            return;
        const int steps = int(std::min(4096.0, length / kLegendSampleStep));
        for (int i = 0; i <= steps; ++i)
            hidden += box.contains(steps == 0 ? a : a + (b - a) * (double(i) / steps));
    };
    for (const PlotSeries &s : series) {
        switch (s.kind) {
        case PlotSeries::Line:
            for (int i = 1; i < s.points.size(); ++i)
                segment(s.points.at(i - 1), s.points.at(i));
            break;
        case PlotSeries::Bars:
            for (const QPointF &q : s.points)
                if (q.y() != 0)
                    segment(QPointF(q.x(), 0), q);
            break;
        case PlotSeries::Marks:
        case PlotSeries::Cells:
            for (const QPointF &q : s.points)
                hidden += box.contains(QPointF(c.xToPixel(q.x()), c.yToPixel(q.y())));
            break;
        case PlotSeries::Note: break;
        }
    }
    for (const QLineF &line : keepClear)
        segment(line.p1(), line.p2());
    return hidden;
}
} // namespace

DispABase::DispABase(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    // The read-outs, in the plot's font, are as wide as the longest number they show: neither
    // is ever cut, and the panel's layout stays as it is while the pointer moves. The title
    // gives way instead when the panel is narrow (the window's title still names the plot).
    for (QLineEdit *readout : {XPos, YPos}) {
        readout->setFont(DispArea::plotFont());
        const QMargins text = readout->textMargins(), content = readout->contentsMargins();
        readout->setFixedWidth(widestReadout(readout->fontMetrics()) + text.left() + text.right() + content.left() +
                               content.right() + 12);
    }
    Title->setSizePolicy(QSizePolicy::Ignored, Title->sizePolicy().verticalPolicy());
    popWindow = new PopBase;
    popWindow->resize(kPopWindowSize);

    connect(DispA, &DispArea::nowPos, this, &DispABase::receiveNowPos);
    connect(DispA, &DispArea::draw, this, &DispABase::receiveDraw);
    // The pop-out window is not asked to repaint from inside the plot's repaint: the plot lies
    // in that window, so each repaint would ask for the next one. It repaints when its area
    // does (zoom, pan, marker drags, Displays::update).
    connect(PopDockB, &QPushButton::clicked, this, &DispABase::popDock);
    connect(popWindow, &PopBase::closed, this, &DispABase::popDock);
    connect(DispA, &DispArea::mPressed, this, &DispABase::mPressed);
    connect(DispA, &DispArea::mDragging, this, &DispABase::mDragging);
    connect(DispA, &DispArea::mReleased, this, &DispABase::mReleased);
    connect(DispA, &DispArea::mDClicked, this, &DispABase::mDClicked);
    DispA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DispA, &QWidget::customContextMenuRequested, this, &DispABase::showContextMenu);
}

void DispABase::setPlotTitle(const QString &title)
{
    Title->setText(title);
    setWindowTitle(title);
    popWindow->setWindowTitle(title);
}

QString DispABase::plotTitle() const
{
    return Title->text();
}

DispABase::~DispABase()
{
    // Takes the content with it while popped out.
    delete popWindow;
}

void DispABase::setRangeIfUnset(double x0, double y0, double x1, double y1)
{
    if (DispA->rangeSet)
        return;
    DispA->coord.setRange(x0, y0, x1, y1);
    DispA->rangeSet = true;
    DispA->fitMargins();
}

void DispABase::setTitles(const QString &xTitle, const QString &yTitle)
{
    this->xTitle = xTitle;
    this->yTitle = yTitle;
    XTitle->setText(paintXTitle ? QString() : xTitle);
    YTitle->setText(paintYTitle ? QString() : yTitle);
}

void DispABase::receiveNowPos(double rx, double ry)
{
    XPos->setText(readoutText(rx));
    YPos->setText(readoutText(ry));
    // A field too narrow after all (a font changed since) shows the number's start.
    XPos->setCursorPosition(0);
    YPos->setCursorPosition(0);
}

void DispABase::receiveDraw(QStylePainter *p)
{
    series.clear();
    keepClear.clear();
    legendBox = QRect();
    emit draw(p);
    p->setClipping(false);
    if (DispA->coord.titlesShown) {
        drawXYTitle(p);
        if (legendShown)
            drawLegend(p);
    }
}

void DispABase::drawLegend(QPainter *p)
{
    QVector<const PlotSeries *> entries;
    bool note = false;
    for (const PlotSeries &s : qAsConst(series)) {
        if (!s.name.isEmpty()) {
            entries.append(&s);
            note = note || s.kind == PlotSeries::Note;
        }
    }
    // One curve needs no key, unless there is a note to show.
    if (entries.isEmpty() || (entries.size() == 1 && !note))
        return;
    const QFont font = DispArea::plotFont();
    const QFontMetrics fm(font);
    const int lineH = fm.height();
    const ChCoord &c = DispA->coord;
    // A key taller than the plot area ends in a count of the entries left out.
    const int room = std::max(1, int((std::abs(c.plotY0 - c.plotY1) - 12) / lineH));
    PlotSeries more;
    if (entries.size() > room) {
        const int left = entries.size() - room + 1;
        entries.resize(room - 1);
        more.kind = PlotSeries::Note;
        more.name = tr("... %n more", nullptr, left);
        entries.append(&more);
    }
    int textW = 0;
    for (const PlotSeries *s : qAsConst(entries))
        textW = std::max(textW, fm.horizontalAdvance(s->name));
    // In the corner of the plot area where it hides the least, the top left when all are alike.
    const QSize boxSize(kLegendSwatch + 12 + textW, lineH * entries.size() + 6);
    const int left = int(std::min(c.plotX0, c.plotX1)) + 6, right = int(std::max(c.plotX0, c.plotX1)) - 6;
    const int top = int(std::min(c.plotY0, c.plotY1)) + 6, bottom = int(std::max(c.plotY0, c.plotY1)) - 6;
    const QPoint corners[] = {{left, top},
                              {right - boxSize.width(), top},
                              {right - boxSize.width(), bottom - boxSize.height()},
                              {left, bottom - boxSize.height()}};
    QRect box(corners[0], boxSize);
    int least = -1;
    for (const QPoint &corner : corners) {
        const QRect place(corner, boxSize);
        const int hidden = hiddenBy(place, series, keepClear, c);
        if (least < 0 || hidden < least) {
            least = hidden;
            box = place;
        }
    }
    legendBox = box;
    p->setFont(font);
    p->setPen(QColor(150, 150, 150));
    p->setBrush(QColor(255, 255, 255, 230));
    p->drawRect(box);
    p->setBrush(Qt::NoBrush);
    int y = box.top() + 3;
    for (const PlotSeries *s : qAsConst(entries)) {
        const int mid = y + lineH / 2;
        const int x0 = box.left() + 4;
        switch (s->kind) {
        case PlotSeries::Line:
            p->setPen(QPen(s->colour, s->width));
            p->drawLine(x0, mid, x0 + kLegendSwatch, mid);
            break;
        case PlotSeries::Marks:
            p->setPen(s->colour);
            p->drawEllipse(QPoint(x0 + kLegendSwatch / 2, mid), 2, 2);
            break;
        case PlotSeries::Bars:
        case PlotSeries::Cells:
            p->fillRect(QRect(x0 + 3, mid - lineH / 3, kLegendSwatch - 6, 2 * lineH / 3), s->colour);
            break;
        case PlotSeries::Note: break;
        }
        p->setPen(QColor(0, 0, 0));
        p->drawText(QRect(x0 + kLegendSwatch + 4, y, textW + 2, lineH), Qt::AlignLeft | Qt::AlignVCenter, s->name);
        y += lineH;
    }
}

void DispABase::showContextMenu(const QPoint &pos)
{
    QMenu menu(this);
    QAction *png = menu.addAction(tr("Save as PNG..."));
    QAction *svg = menu.addAction(tr("Save as SVG..."));
    QAction *pdf = menu.addAction(tr("Save as PDF..."));
    QAction *copy = menu.addAction(tr("Copy image"));
    QAction *csv = menu.addAction(tr("Save data as CSV..."));
    menu.addSeparator();
    QAction *legend = menu.addAction(tr("Show legend"));
    legend->setCheckable(true);
    legend->setChecked(legendShown);
    QAction *chosen = menu.exec(DispA->mapToGlobal(pos));
    if (!chosen)
        return;
    const QSize size = DispA->size();
    const QString safeBase = PlotExport::fileName(this, PlotExport::Png).chopped(4);
    auto ask = [&](const QString &suffix, const QString &filter) {
        return SaveDialogs::fileName(this, SaveDialogs::Plot, tr("Save plot"), safeBase + '.' + suffix, filter);
    };
    bool ok = true;
    QString path;
    if (chosen == legend) {
        legendShown = legend->isChecked();
        DispA->update();
        return;
    } else if (chosen == copy) {
        QApplication::clipboard()->setImage(PlotExport::image(this, size, 2 * 96));
        return;
    } else if (chosen == png) {
        bool given = false;
        const int dpi =
            QInputDialog::getInt(this, tr("Save as PNG"), tr("Resolution [dpi]:"), 300, 72, 1200, 1, &given);
        if (!given)
            return;
        path = ask("png", tr("PNG images (*.png)"));
        ok = path.isEmpty() || PlotExport::save(this, path, PlotExport::Png, size, dpi);
    } else if (chosen == svg) {
        path = ask("svg", tr("SVG images (*.svg)"));
        ok = path.isEmpty() || PlotExport::save(this, path, PlotExport::Svg, size);
    } else if (chosen == pdf) {
        path = ask("pdf", tr("PDF documents (*.pdf)"));
        ok = path.isEmpty() || PlotExport::save(this, path, PlotExport::Pdf, size);
    } else if (chosen == csv) {
        path = ask("csv", tr("CSV files (*.csv)"));
        ok = path.isEmpty() || PlotExport::saveCsv(this, path);
    }
    if (!ok)
        QMessageBox::warning(this, tr("Save plot"), tr("Could not write %1").arg(path));
}

void DispABase::drawXYTitle(QStylePainter *p)
{
    const ChCoord &c = DispA->coord;
    const QFont font = DispArea::plotFont();
    const int lineH = QFontMetrics(font).height();
    p->setFont(font);
    p->setPen(QColor(0, 0, 0));
    const double left = std::min(c.plotX0, c.plotX1), right = std::max(c.plotX0, c.plotX1);
    const double top = std::min(c.plotY0, c.plotY1), bottom = std::max(c.plotY0, c.plotY1);
    if (paintXTitle)
        p->drawText(QRectF(left, bottom + lineH + 5, right - left, lineH), Qt::AlignCenter, xTitle);
    if (paintYTitle) {
        // Reads upward along the left edge of the window.
        p->save();
        p->rotate(270);
        p->drawText(QRectF(-bottom, 1, bottom - top, lineH), Qt::AlignCenter, yTitle);
        p->restore();
    }
}

void DispABase::popDock()
{
    // A close of the hidden window while docked must not pop the content out.
    if (sender() == popWindow && docked)
        return;
    if (docked) {
        popWindow->PopBaseLayout->addWidget(DispABFrame);
        popWindow->show();
        docked = false;
    } else {
        gridLayout->addWidget(DispABFrame, 1, 0);
        popWindow->hide();
        docked = true;
    }
}
