#pragma once

#include <QList>
#include <QStringList>
#include <deque>

#include "ingest/MediaLocations.h"
#include "ingest/SourceDialogs.h"

namespace pellmora::test {

// Records every showing of the location choice and the insert-disc prompt.
class ScriptedSourceDialogs : public TSourceDialogs {
public:
    QList<SourceChoice> sourceChoices;
    std::deque<int> sources;  // answers of the source dialog; -1 (cancel) when empty

    QStringList discPrompts;  // messages of the insert-disc prompt
    int discPolls = 1;        // polls before the user gives up

    int SelectSource(const SourceChoice& choice) override {
        sourceChoices.append(choice);
        if (sources.empty()) return -1;
        const int a = sources.front();
        sources.pop_front();
        return a;
    }
    bool AskForDisc(TDiscWaiter& waiter) override {
        discPrompts.append(waiter.Message());
        for (int i = 0; i < discPolls; ++i)
            if (waiter.Poll()) return true;
        return false;
    }
};

}  // namespace pellmora::test
