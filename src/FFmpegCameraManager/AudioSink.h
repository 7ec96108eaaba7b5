#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// Where the audio thread writes its 8000 Hz mono 16-bit PCM. Made, used and destroyed on the audio
// thread, which owns it.
class AudioSink
{
public:
    virtual ~AudioSink() = default;
    // False when the output cannot be opened.
    virtual bool open() = 0;
    // Bytes accepted (0 while the output is full), -1 on a device error.
    virtual qint64 write(const char* data, qint64 size) = 0;
    // Lets the output do the work it schedules on its thread.
    virtual void pump() {}
};

using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

// The default audio output of the system (Qt Multimedia).
std::unique_ptr<AudioSink> makeDefaultAudioSink();

// Whether the system has a default audio output; asked at most every few seconds.
bool hasDefaultAudioOutput();
