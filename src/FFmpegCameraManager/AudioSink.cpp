#include "AudioSink.h"

#include <QAbstractEventDispatcher>
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

namespace {

class QtAudioSink : public AudioSink
{
public:
    bool open() override
    {
        QAudioFormat format;
        format.setSampleRate(8000);
        format.setChannelCount(1);
        format.setSampleSize(16);
        format.setCodec("audio/pcm");
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setSampleType(QAudioFormat::SignedInt);
        m_output = std::make_unique<QAudioOutput>(QAudioDeviceInfo::defaultOutputDevice(), format);
        m_output->setBufferSize(32000);
        m_device = m_output->start();
        return m_device && m_output->error() != QAudio::OpenError;
    }

    qint64 write(const char* data, qint64 size) override
    {
        const qint64 room = std::min<qint64>(size, m_output->bytesFree());
        if (room <= 0)
            return m_output->error() == QAudio::FatalError ? -1 : 0;
        return m_device->write(data, room);
    }

    void pump() override
    {
        if (QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher())
            dispatcher->processEvents(QEventLoop::AllEvents);
    }

    ~QtAudioSink() override
    {
        if (m_output && m_output->error() != QAudio::OpenError && m_device)
            m_device->close();
    }

private:
    std::unique_ptr<QAudioOutput> m_output;
    QIODevice* m_device = nullptr;
};

} // namespace

std::unique_ptr<AudioSink> makeDefaultAudioSink()
{
    return std::make_unique<QtAudioSink>();
}

bool hasDefaultAudioOutput()
{
    static QMutex mutex;
    static QElapsedTimer lastCheck;
    static bool present = false;
    static bool saidMissing = false;
    QMutexLocker lock(&mutex);
    if (!lastCheck.isValid() || lastCheck.elapsed() > 5000) {
        present = !QAudioDeviceInfo::defaultOutputDevice().isNull();
        lastCheck.start();
        if (!present && !saidMissing) {
            qInfo() << "No audio output device: cameras play video without sound";
            saidMissing = true;
        }
    }
    return present;
}
