/*
 * Turns a parsed URL command into calls on the target, chosen by the command word. Each recognised
 * command first brings the window forward. Later steps go to the scheduler with the dispatcher as
 * their context, after no delay or one of the `Timing` delays.
 */
#include "browser/commands/UrlCommandDispatcher.h"

#include "browser/bus/Scheduler.h"
#include "browser/commands/IntValue.h"
#include "browser/commands/UrlCommand.h"
#include "browser/commands/UrlCommandTarget.h"

namespace browser {

UrlCommandDispatcher::UrlCommandDispatcher(UrlCommandTarget &target, Scheduler &scheduler)
    : UrlCommandDispatcher(target, scheduler, Timing{})
{}

UrlCommandDispatcher::UrlCommandDispatcher(UrlCommandTarget &target, Scheduler &scheduler,
                                           Timing timing)
    : m_target(target)
    , m_scheduler(scheduler)
    , m_timing(timing)
{}

void UrlCommandDispatcher::handleURL(const QString &url)
{
    if (const std::optional<UrlCommand> command = UrlCommand::parse(url))
        run(*command);
}

void UrlCommandDispatcher::run(const UrlCommand &command)
{
    const QString word = command.command();
    if (word == UrlCommand::showEntitiyWithFileName()) {
        // The check uses the count, not the content: "showEntitiyWithFileName/" passes with an
        // empty file name.
        if (command.argumentCount() < 1)
            return;
        const QString fileName = command.argument(0);
        bringToFront([this, fileName] { m_target.selectEntityWithFileName(fileName); });
    } else if (word == UrlCommand::selectEntitiesWithIndexesInRange()) {
        if (command.argumentCount() < 2)
            return;
        // Kept as its two ends: a length of 2147483647 costs no more than a length of 1.
        const IndexRange range = IndexRange::fromLocationAndLength(intValue(command.argument(0)),
                                                                   intValue(command.argument(1)));
        // Two queued steps: the first runs after the activation, and it queues the selection
        // `selectionDelay` later.
        bringToFront([this, range] {
            m_scheduler.schedule(m_timing.selectionDelay, this,
                                 [this, range] { m_target.selectEntitiesWithIndexSet(range); });
        });
    } else if (word == UrlCommand::bringToFront()) {
        bringToFront();
        // The repeat carries no follow-up, so the sequence stops after the second activation.
        m_scheduler.schedule(m_timing.bringToFrontRepeat, this, [this] { bringToFront(); });
    }
    // "reload" and any other word: no effect.
}

void UrlCommandDispatcher::bringToFront(std::function<void()> followUp)
{
    m_target.bringToFront();
    // With no follow-up nothing is queued, and only the immediate activation happens.
    if (followUp)
        m_scheduler.schedule(std::chrono::milliseconds(0), this, std::move(followUp));
}

} // namespace browser
