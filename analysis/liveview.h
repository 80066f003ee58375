#ifndef LIVEVIEW_H
#define LIVEVIEW_H

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTextStream>
#include <QVector>
#include <QWidget>

#include <cmath>
#include <memory>

#include "batchjob.h"
#include "livefollow.h"
#include "liveseriesplot.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;

// What the follow has met so far, as the live view's status line says it.
struct LiveViewStatus
{
    LiveCounts counts;
    long long restarts = 0;        // the writer started over
    long long interruptions = 0;   // the source lost its place (a file cut short or opened again)
    long long failed = 0;          // sets complete whose analysis failed (the last event says why)
    long long summaryFailures = 0; // sets whose summary row could not be written
    double sinceFrame = -1;        // seconds since the last frame came (-1: none yet)
    bool ended = false;            // the writer marked the measurement as ended
    QString lastEvent;             // the latest status line of the source and its sets
    QString failure;               // why the follow cannot go on (empty: it can)
};

// One set analysed: its number, its last frame's time, the whole map's mean valence and its
// standard deviation, and the map drawn as the panel's picture (null when the set failed).
struct LiveViewSet
{
    long long set = 0;
    double time = 0;
    double mean = 0;
    double sd = 0;
    // Over the view's region, as the map panel counts a region (the pixels its mask leaves);
    // NaN without a region.
    double regionMean = std::nan("");
    double regionSd = std::nan("");
    QString failure;
    QImage picture;
};

Q_DECLARE_METATYPE(LiveViewStatus)
Q_DECLARE_METATYPE(LiveViewSet)

// The live view's work on a thread of its own: the core's follower looks at the source, each
// complete set runs the job (LiveFollow::runSet, the batch's own, with the summary written as
// zendrel-batch writes it), and what the window shows is drawn here (the latest frame, the
// map picture), so the window only puts images up. Nothing of a set is kept after it is
// handed on, beyond its summary row.
class LiveViewWorker : public QObject
{
    Q_OBJECT

public:
    // region: map pixels, both ends included, whose series is shown beside the whole map's
    // (null: none).
    LiveViewWorker(const BatchJob &job, const LiveFollowSettings &settings, const QRect &region, const QFont &font);
    ~LiveViewWorker() override;

    // The longest side of the frame and map pictures handed on, pixels.
    static constexpr int kPictureSide = 480;

public slots:
    void start();

signals:
    void frameShown(const QImage &absorbance, const QString &origin);
    void setAnalysed(const LiveViewSet &set);
    void statusChanged(const LiveViewStatus &status);

private:
    void look();
    void report();

    BatchJob job;
    LiveFollowSettings settings;
    QRect region;
    QFont font;
    QString outText, errText;
    std::unique_ptr<QTextStream> out, err;
    std::unique_ptr<LiveFollow> follow;
    std::unique_ptr<LiveFollower> follower;
    QTimer *timer = nullptr;
    LiveViewStatus state;
    qint64 lastFrameAt = -1;
    QElapsedTimer clock;
};

// A window that follows a live measurement: the user names the source (an HDF5 file written
// in SWMR mode, or a folder with the frames' name pattern) and, if wanted, a summary CSV; the
// analysis is the job the panel was given. It shows a status line, the latest frame as
// absorbance, the latest complete set's valence map and the series of the sets' mean valence.
class LiveView : public QWidget
{
    Q_OBJECT

public:
    explicit LiveView(const BatchJob &job, QWidget *parent = nullptr);
    ~LiveView() override;

    // The sets the series plot keeps, the oldest leaving first.
    static constexpr int kSeriesSets = 1000;
    // No frame for this long while following: the status says the writer may have stopped.
    static constexpr double kWriterStoppedSeconds = 5;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void stop();
    void showFrame(const QImage &absorbance, const QString &origin);
    void showSet(const LiveViewSet &set);
    void showStatus(const LiveViewStatus &status);
    void showSeries();
    void fitPictures();
    void browseFile();
    void browseFolder();
    void browseSummary();

    BatchJob job;
    QLineEdit *sourceEdit;
    QLineEdit *patternEdit;
    QSpinBox *framesSpin;
    QLineEdit *summaryEdit;
    QLineEdit *regionEdit;
    QComboBox *xChoice;
    QPushButton *startButton;
    QPushButton *stopButton;
    QLabel *statusLabel;
    QLabel *frameLabel;
    QLabel *mapLabel;
    QLabel *mapTitle;
    LiveSeriesPlot *plot;
    QThread *thread = nullptr;
    QPointer<LiveViewWorker> worker;
    QVector<LiveViewSet> series; // pictures dropped: numbers only
    QImage frameShown;           // the latest frame's and map's pictures, to fit their places again
    QImage mapShown;
    bool running = false;
};

#endif
