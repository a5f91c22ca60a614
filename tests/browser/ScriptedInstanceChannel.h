#pragma once

#include "platform/InstanceChannel.h"

#include <QList>
#include <QStringList>

// An instance channel that answers claims and hand-overs from scripts the test writes, and records
// the URLs handed over.
class ScriptedInstanceChannel final : public platform::InstanceChannel
{
    Q_OBJECT
public:
    Claim claim() override
    {
        ++claims;
        return claimAnswers.isEmpty() ? Claim::FirstInstance : claimAnswers.takeFirst();
    }
    bool handOver(const QString &url) override
    {
        handedOver.append(url);
        return handOverAnswers.isEmpty() ? true : handOverAnswers.takeFirst();
    }

    QList<Claim> claimAnswers;
    QList<bool> handOverAnswers;
    int claims = 0;
    QStringList handedOver;
};
