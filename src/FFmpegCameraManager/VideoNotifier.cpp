/*
 * Hands out one shared notifier, built on the first call.
 */
#include "VideoNotifier.h"

VideoNotifier& VideoNotifier::instance()
{
    static VideoNotifier notifier;
    return notifier;
}
