#include "App/Capture/HandCamera.h"

#include "App/Capture/CameraWorker.h"
#include "App/Capture/LiveReader.h"
#include "Kit/MainThread.h"
#include "Platform/Camera/CameraChoice.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

#include <mutex>

namespace {

CameraWorker::Reader liveReader()
{
    auto reader = std::make_shared<LiveReader>();
    return [reader](const QImage& frame) { return reader->read(frame); };
}

// The newest preview waiting for the main thread; a preview made while one waits replaces it, so
// a busy main thread is never handed a backlog.
struct PreviewSlot {
    std::mutex lock;
    QImage image;
    bool posted = false;
};

QString videoSetting()
{
    return qEnvironmentVariable("TESSIV_CAMERA_VIDEO");
}

}   // namespace

struct HandCamera::Live {
    explicit Live(HandCamera* camera) : worker(liveReader, outputs(camera, preview)) {}

    static CameraWorker::Outputs outputs(HandCamera* camera, std::shared_ptr<PreviewSlot> preview);

    std::shared_ptr<PreviewSlot> preview = std::make_shared<PreviewSlot>();
    CameraWorker worker;   // before the sources, which feed it until they are gone
    QVideoSink sink;
    QMediaCaptureSession session;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QMediaPlayer> player;
};

CameraWorker::Outputs HandCamera::Live::outputs(HandCamera* camera, std::shared_ptr<PreviewSlot> preview)
{
    // The posts are dropped once the camera is gone; it joins the worker before it goes.
    CameraWorker::Outputs out;
    out.reading = [camera](const Reading& reading) {
        MainThread::post(camera, [camera, reading] { camera->deliver(reading); });
    };
    out.preview = [camera, preview = std::move(preview)](const QImage& image) {
        const std::lock_guard lock(preview->lock);
        preview->image = image;
        if (std::exchange(preview->posted, true))
            return;
        MainThread::post(camera, [camera, shared = preview] {
            QImage newest;
            {
                const std::lock_guard lock(shared->lock);
                newest = std::exchange(shared->image, {});
                shared->posted = false;
            }
            if (!newest.isNull())
                Q_EMIT camera->previewed(newest);
        });
    };
    return out;
}

HandCamera::HandCamera(QObject* parent) : HandCamera(videoSetting(), parent) {}

HandCamera::HandCamera(QString videoFile, QObject* parent) : QObject(parent), m_videoFile(std::move(videoFile)) {}

HandCamera::~HandCamera()
{
    if (m_live)
        QObject::disconnect(&m_live->sink, nullptr, nullptr, nullptr);
}

void HandCamera::configure()
{
    if (m_live)
        return;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QMediaPlayer> player;
    if (!m_videoFile.isEmpty()) {
        if (const QFileInfo file(m_videoFile); !file.isFile() || !file.isReadable())
            throw SetupError();
        player = std::make_unique<QMediaPlayer>();
        player->setLoops(QMediaPlayer::Infinite);
        player->setSource(QUrl::fromLocalFile(QFileInfo(m_videoFile).absoluteFilePath()));
    } else {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        std::vector<QCameraDevice::Position> positions;
        std::optional<std::size_t> defaultIndex;
        const QCameraDevice standard = QMediaDevices::defaultVideoInput();
        for (const QCameraDevice& device : devices) {
            if (device == standard)
                defaultIndex = positions.size();
            positions.push_back(device.position());
        }
        const auto chosen = Platform::CameraChoice::device(positions, defaultIndex);
        if (!chosen)
            throw SetupError();
        const QCameraDevice device = devices.at(qsizetype(*chosen));
        camera = std::make_unique<QCamera>(device);
        if (camera->error() != QCamera::NoError)
            throw SetupError();
        const QList<QCameraFormat> formats = device.videoFormats();
        std::vector<Platform::CameraChoice::Format> listed;
        for (const QCameraFormat& format : formats)
            listed.push_back({format.resolution(), format.maxFrameRate(),
                              format.pixelFormat() == QVideoFrameFormat::Format_Jpeg});
        if (const auto format = Platform::CameraChoice::format(listed))
            camera->setCameraFormat(formats.at(qsizetype(*format)));
    }

    auto live = std::make_unique<Live>(this);
    if (camera) {
        live->session.setCamera(camera.get());
        live->session.setVideoSink(&live->sink);
    } else {
        player->setVideoSink(&live->sink);
    }
    // Direct: the sink may deliver on the framework's own thread, and the offer only stores the
    // frame, so the main thread never converts or reads one.
    CameraWorker* worker = &live->worker;
    QObject::connect(&live->sink, &QVideoSink::videoFrameChanged, &live->sink,
                     [worker](const QVideoFrame& frame) { worker->offer(frame); }, Qt::DirectConnection);
    live->camera = std::move(camera);
    live->player = std::move(player);
    m_live = std::move(live);
}

void HandCamera::start()
{
    if (!m_live)
        return;
    m_live->worker.start();
    if (m_live->camera && !m_live->camera->isActive())
        m_live->camera->start();
    if (m_live->player && m_live->player->playbackState() != QMediaPlayer::PlayingState)
        m_live->player->play();
}

void HandCamera::stop()
{
    if (!m_live)
        return;
    m_live->worker.stop();
    if (m_live->camera)
        m_live->camera->stop();
    if (m_live->player)
        m_live->player->stop();
}

void HandCamera::snapshot(SnapshotDone done)
{
    if (!m_live) {
        MainThread::post(this, [done = std::move(done)] {
            if (done)
                done(std::nullopt);
        });
        return;
    }
    // The worker is joined before this object is gone, so `this` is still there to post to.
    m_live->worker.snapshot([this, done = std::move(done)](std::optional<QImage> image) {
        MainThread::post(this, [done, image = std::move(image)] {
            if (done)
                done(image);
        });
    });
}
