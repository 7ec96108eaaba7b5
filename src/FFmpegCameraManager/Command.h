#pragma once

#include <QVariantList>

// One queued unit of a camera's device work: a command id (0 to 22) and its arguments by position.
struct Command
{
    enum Id
    {
        PauseLive = 0,
        StopLive = 1,
        PlayLive = 2,
        InitPlayback = 3,
        StopPlayback = 4,
        PausePlayback = 5,
        SetPositionPlayback = 6,
        GetPlaybackMap = 7,
        ExportArchive = 8,
        FastUpPlayback = 9,
        SlowDownPlayback = 10,
        ContinuePlayback = 11,
        Unknown = 12,
        InitScreenshot = 13,
        PlayScreenshot = 14,
        StopScreenshot = 15,
        GetScreenshotsMap = 16,
        SetPositionScreenshots = 17,
        // The camera has just become the current one: an open archive play is reopened from the
        // given minute and second to the day's end, paused if it was (the timeline follows it).
        FollowAsCurrent = 18,
        // The page's archive pace (a speed level, 0 normal): the open play takes it, and so does every
        // play the camera opens later; a paused play takes it when it plays again.
        PlaybackPace = 19,
        // An export is about to run: the archive play pauses, remembering whether it played.
        HoldArchive = 20,
        // The export has ended: an open archive play is reopened from the given minute and second
        // (the current camera's to the day's end), paused if it was before the hold.
        ResumeArchive = 21,
        // A new login of the camera's device (its number as qulonglong): the play shown is started
        // again on it, the archive from the picture shown last.
        Reconnect = 22,
    };

    int32_t id = Unknown;
    QVariantList args;
    // The archive play a position command asks for, numbered by the camera when it is queued.
    quint64 play = 0;
};
