/*
 * Decides at start-up whether this process keeps running or passes its URL to a browser that is
 * already running, by claiming the instance channel up to the given number of times.
 */
#include "browser/commands/SingleInstance.h"

#include "platform/InstanceChannel.h"

namespace browser {

QString SingleInstance::handOverUrl(const QStringList &arguments)
{
    // value(1) returns an empty string when there is no such argument, so a missing argument and
    // an empty one both get the default.
    const QString url = arguments.value(1);
    return url.isEmpty() ? QStringLiteral("glimmerfold://bringToFront/") : url;
}

SingleInstance::Outcome SingleInstance::enforce(platform::InstanceChannel &channel,
                                                const QString &url, int attempts)
{
    using Claim = platform::InstanceChannel::Claim;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        switch (channel.claim()) {
        case Claim::FirstInstance:
        case Claim::Unavailable:
            return Outcome::FirstInstance;
        case Claim::AlreadyRunning:
            if (channel.handOver(url))
                return Outcome::HandedOver;
            break; // it ended meanwhile: try to take its place
        }
    }
    // Reached only when every claim found a running instance that then failed to take the
    // hand-over, or when attempts is 0 or less and the loop never runs.
    return Outcome::Failed;
}

} // namespace browser
